#include "app/ProductionMonitor.h"
#include "support/ChildProcess.h"
#include "support/Unprivileged.h"

#include <QCoroTask>
#include <QCoroTimer>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTest>
#include <QThread>

using namespace std::chrono_literals;

// A real systemd: a Debian root (scripts/debian-root, as CI makes it in build-systemd-root/) booted with
// systemd-nspawn in a network of its own, with this machine's /usr and this build bound in. Its units
// listen on loopback: a plain service, one that systemd starts again (Restart=always), and a socket unit.
// The program's side runs inside the container, as this test's own executable with --inside: there it
// is a machine that systemd runs, with systemd's real D-Bus interface on its system bus.
namespace {
// Where this build is bound in the container, for any user to reach.
#define BUILD_INSIDE "/tidewell-build"
const quint16 plainPort = 18101, againPort = 18102, socketPort = 18103, userPort = 18104;
// The account whose own systemd (user@1000.service, kept running by lingering) runs a unit of theirs.
const uint userId = 1000;

QString systemctl(const QStringList& arguments) {
    QProcess run;
    run.start("systemctl", arguments);
    // Never a state systemctl prints, so a comparison with one fails and says why.
    if (!run.waitForFinished(30000)) return QStringLiteral("(systemctl did not answer in 30 s)");
    return QString::fromUtf8(run.readAllStandardOutput()).trimmed();
}

std::optional<ListeningPort> rowOn(const PortMonitor& monitor, quint16 port) {
    for (const ListeningPort& p : monitor.ports())
        if (p.port == port && !p.udp) return p;
    return std::nullopt;
}
} // namespace

// The program's side, inside the container.
class InsideSystemd : public QObject {
    Q_OBJECT
    QTemporaryDir settings;
    std::unique_ptr<PortMonitor> monitor;

private slots:
    void init() {
        monitor =
            productionMonitor(std::make_unique<QSettings>(settings.filePath("t.ini"), QSettings::IniFormat));
        QVERIFY(monitor->systemdRuns);
        QCoro::waitFor(monitor->scan());
    }

    void aServiceIsStoppedThroughSystemd() {
        const auto row = rowOn(*monitor, plainPort);
        QVERIFY(row);
        QCOMPARE(monitor->unit(*row), (SystemdUnit{"tw-plain.service", {}}));
        QProcess listing;
        listing.start(BUILD_INSIDE "/src/tidewell", {"--list", "--json", QString::number(plainPort)});
        QVERIFY(listing.waitForFinished(30000));
        QCOMPARE(QJsonDocument::fromJson(listing.readAllStandardOutput())[0]["unit"].toString(),
                 QString("tw-plain.service"));
        const auto stopped = QCoro::waitFor(monitor->stopUnitOf(*monitor->unit(*row)));
        QVERIFY2(stopped, qPrintable(stopped ? QString() : stopped.error()));
        QCOMPARE(systemctl({"is-active", "tw-plain.service"}), QString("inactive"));
        QVERIFY(!rowOn(*monitor, plainPort));
    }

    // Killed, it comes back, and the kill says so; stopped, it stays gone.
    void aServiceThatComesBackIsSaidAndStopped() {
        const auto row = rowOn(*monitor, againPort);
        QVERIFY(row);
        const KillResult killed = QCoro::waitFor(monitor->kill(*row, false));
        QVERIFY(!killed);
        QCOMPARE(killed.error().description(), QString("tw-again was started again by systemd"));
        const auto back = rowOn(*monitor, againPort);
        QVERIFY(back);
        QVERIFY(back->pid != row->pid);
        QVERIFY(monitor->wasStartedAgain(*back));

        const auto stopped = QCoro::waitFor(monitor->stopUnitOf(*monitor->unit(*back)));
        QVERIFY2(stopped, qPrintable(stopped ? QString() : stopped.error()));
        QCoro::waitFor(QCoro::sleepFor(2s)); // longer than its RestartSec, many times over
        QCoro::waitFor(monitor->scan());
        QVERIFY(!rowOn(*monitor, againPort));
        QCOMPARE(systemctl({"is-active", "tw-again.service"}), QString("inactive"));
    }

    // A port that systemd itself holds for a socket unit: the socket unit is its unit, and its stop
    // stops the socket and the service it started.
    void aSocketUnitIsStoppedWithItsService() {
        const auto row = rowOn(*monitor, socketPort);
        QVERIFY(row);
        QCOMPARE(row->pid, 1);
        QCOMPARE(monitor->unit(*row), (SystemdUnit{"tw-sock.socket", {}}));
        const auto stopped = QCoro::waitFor(monitor->stopUnitOf(*monitor->unit(*row)));
        QVERIFY2(stopped, qPrintable(stopped ? QString() : stopped.error()));
        QVERIFY(!rowOn(*monitor, socketPort));
        QCOMPARE(systemctl({"is-active", "tw-sock.socket"}), QString("inactive"));
    }
};

// The user's side, inside the container as that user: their unit is stopped by their own manager,
// on their session bus, with no one asked for a password.
class InsideUserSystemd : public QObject {
    Q_OBJECT
    QTemporaryDir settings;

private slots:
    void theUsersUnitIsStoppedByTheirManager() {
        // A desktop's session bus runs long before anything is stopped; here the first connection starts
        // it, and the user's manager joins it a moment later.
        QTRY_VERIFY_WITH_TIMEOUT(
            QDBusConnection::sessionBus().interface()->isServiceRegistered("org.freedesktop.systemd1"),
            20000);
        auto monitor =
            productionMonitor(std::make_unique<QSettings>(settings.filePath("t.ini"), QSettings::IniFormat));
        // The user's manager starts once the system has booted: its unit may take a moment.
        QTRY_VERIFY_WITH_TIMEOUT((QCoro::waitFor(monitor->scan()), rowOn(*monitor, userPort).has_value()),
                                 30000);
        const auto row = rowOn(*monitor, userPort);
        QCOMPARE(row->user, QString("twdev"));
        QCOMPARE(monitor->unit(*row), (SystemdUnit{"tw-user.service", {true, userId}}));
        const auto stopped = QCoro::waitFor(monitor->stopUnitOf(*monitor->unit(*row)));
        QVERIFY2(stopped, qPrintable(stopped ? QString() : stopped.error()));
        QVERIFY(!rowOn(*monitor, userPort));
        QCOMPARE(systemctl({"--user", "is-active", "tw-user.service"}), QString("inactive"));
    }
};

class TestRealSystemd : public QObject {
    Q_OBJECT
    QProcess container;
    QTemporaryFile console;
    qint64 leader = 0; // the container's PID 1, as this machine numbers it

    static void write(const QString& path, const QByteArray& text) {
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
    }
    static void enable(const QString& root, const QString& target, const QString& unit) {
        const QString link = root + "/etc/systemd/system/" + target + ".wants/" + unit;
        QDir().mkpath(QFileInfo(link).path());
        QFile::remove(link);
        QVERIFY(QFile::link("/etc/systemd/system/" + unit, link));
    }

    QStringList inside(const QStringList& command) const {
        return QStringList{"--target", QString::number(leader), "--all"} + command;
    }

private slots:
    void initTestCase() {
        const QString root = SYSTEMD_ROOT;
        // CI makes what this needs (.ci/run): there, a missing piece is a failure, not a skip.
        if (::geteuid() != 0) SKIP_OR_FAIL_IN_CI("systemd-nspawn boots a container as root");
        if (!QFile::exists("/usr/bin/systemd-nspawn"))
            SKIP_OR_FAIL_IN_CI("systemd-nspawn is not installed (systemd-container)");
        if (!QFile::exists(root + "/etc/systemd/system"))
            SKIP_OR_FAIL_IN_CI("no Debian root at " + root + " (scripts/debian-root makes it, as .ci/run does)");

        const QByteArray server = "/usr/bin/python3 -m http.server --bind 127.0.0.1 ";
        write(root + "/etc/systemd/system/tw-plain.service",
              "[Service]\nExecStart=" + server + QByteArray::number(plainPort) + "\n");
        write(root + "/etc/systemd/system/tw-again.service", "[Service]\nExecStart=" + server +
                                                                 QByteArray::number(againPort) +
                                                                 "\nRestart=always\nRestartSec=300ms\n");
        write(root + "/etc/systemd/system/tw-sock.socket",
              "[Socket]\nListenStream=127.0.0.1:" + QByteArray::number(socketPort) + "\n");
        write(root + "/etc/systemd/system/tw-sock.service",
              "[Service]\nExecStart=/usr/bin/python3 -c 'import socket, time; s = socket.socket(fileno=3); "
              "time.sleep(600)'\n");
        // The user, lingering, with a unit of their own that their manager starts.
        auto appendOnce = [&](const QString& file, const QByteArray& line) {
            QFile f(root + file);
            QVERIFY(f.open(QIODevice::ReadWrite | QIODevice::Append));
            f.seek(0);
            if (!f.readAll().contains(line)) f.write(line);
        };
        appendOnce("/etc/passwd", "twdev:x:1000:1000::/home/twdev:/bin/sh\n");
        appendOnce("/etc/group", "twdev:x:1000:\n");
        appendOnce("/etc/shadow", "twdev:!:19000::::::\n");
        const QString home = root + "/home/twdev";
        write(home + "/.config/systemd/user/tw-user.service",
              "[Service]\nExecStart=" + server + QByteArray::number(userPort) + "\n");
        QDir().mkpath(home + "/.config/systemd/user/default.target.wants");
        QFile::remove(home + "/.config/systemd/user/default.target.wants/tw-user.service");
        QVERIFY(QFile::link("/home/twdev/.config/systemd/user/tw-user.service",
                            home + "/.config/systemd/user/default.target.wants/tw-user.service"));
        QCOMPARE(QProcess::execute("chown", {"-hR", "1000:1000", home}), 0);
        write(root + "/var/lib/systemd/linger/twdev", "");
        enable(root, "multi-user.target", "tw-plain.service");
        enable(root, "multi-user.target", "tw-again.service");
        enable(root, "sockets.target", "tw-sock.socket");

        // The console goes to a file: a pipe nobody reads while the test waits would stop the boot.
        console.open();
        container.setStandardInputFile(QProcess::nullDevice());
        container.setProcessChannelMode(QProcess::MergedChannels);
        container.setStandardOutputFile(console.fileName());
        container.start("/usr/bin/systemd-nspawn",
                        {"--quiet", "--directory", root, "--boot", "--register=no", "--keep-unit",
                         "--private-network", "--machine", "tidewell-test", "--console=pipe",
                         "--bind-ro=/usr", "--bind-ro=" BUILD_DIR ":" BUILD_INSIDE});
        QVERIFY(container.waitForStarted());
        // Its PID 1 is nspawn's child once that child is systemd (nspawn's own helper runs first).
        auto systemdStarted = [&] {
            QFile children(QString("/proc/%1/task/%1/children").arg(container.processId()));
            if (!children.open(QIODevice::ReadOnly)) return false;
            leader = children.readAll().trimmed().split(' ').value(0).toLongLong();
            QFile name(QString("/proc/%1/comm").arg(leader));
            return leader > 0 && name.open(QIODevice::ReadOnly) && name.readAll().trimmed() == "systemd";
        };
        QTRY_VERIFY_WITH_TIMEOUT(systemdStarted() || container.state() == QProcess::NotRunning, 20000);
        if (container.state() == QProcess::NotRunning)
            SKIP_OR_FAIL_IN_CI("systemd-nspawn could not boot the root: " +
                               QString::fromUtf8(console.readAll().right(600)));
        // Until systemd has opened its socket, systemctl cannot ask; then it waits for the boot's end.
        QString state;
        QElapsedTimer waited;
        waited.start();
        do {
            QProcess booted;
            booted.setProcessChannelMode(QProcess::MergedChannels);
            booted.start("nsenter", inside({"systemctl", "is-system-running", "--wait"}));
            if (!booted.waitForFinished(120000)) SKIP_OR_FAIL_IN_CI("systemd did not finish booting in two minutes");
            state = QString::fromUtf8(booted.readAll()).trimmed();
            if (!state.startsWith("Failed to connect")) break;
            QThread::msleep(200);
        } while (!waited.hasExpired(60000));
        if (state != "running" && state != "degraded")
            SKIP_OR_FAIL_IN_CI("the container's systemd did not come up: " + state + "\n" +
                               QString::fromUtf8(console.readAll().right(2000)));
    }

    // Each side as the program's own run, inside the container: root's with the system's units, the
    // user's with theirs.
    void theProgramInsideStopsAndKillsUnits_data() {
        QTest::addColumn<bool>("asUser");
        QTest::newRow("the system's units, as root") << false;
        QTest::newRow("a user's unit, as that user") << true;
    }
    void theProgramInsideStopsAndKillsUnits() {
        QFETCH(bool, asUser);
        const QString self =
            BUILD_INSIDE + QCoreApplication::applicationFilePath().mid(QString(BUILD_DIR).size());
        QStringList command{self, asUser ? "--inside-user" : "--inside"};
        if (asUser)
            command = QStringList{"--setuid",
                                  QString::number(userId),
                                  "--setgid",
                                  QString::number(userId),
                                  "env",
                                  QString("XDG_RUNTIME_DIR=/run/user/%1").arg(userId),
                                  QString("DBUS_SESSION_BUS_ADDRESS=unix:path=/run/user/%1/bus").arg(userId),
                                  "HOME=/home/twdev"} +
                      command;
        QProcess program;
        program.setProcessChannelMode(QProcess::MergedChannels);
        program.start("nsenter", inside(command));
        QVERIFY(program.waitForFinished(180000));
        const QByteArray output = program.readAll();
        QVERIFY2(program.exitCode() == 0, output.constData());
        for (const QByteArray& line : output.split('\n'))
            if (line.startsWith("PASS") || line.startsWith("Totals")) qInfo("inside: %s", line.constData());
    }

    void cleanupTestCase() {
        // nspawn shuts the container down in order on SIGTERM.
        QVERIFY2(endInOrder(container, 60000), "systemd-nspawn did not end");
    }
};

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    for (const QString side : {"--inside", "--inside-user"}) {
        if (!app.arguments().contains(side)) continue;
        QStringList arguments = app.arguments();
        arguments.removeAll(side);
        InsideSystemd root;
        InsideUserSystemd user;
        return QTest::qExec(side == "--inside" ? static_cast<QObject*>(&root) : &user, arguments);
    }
    TestRealSystemd test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_realsystemd.moc"
