// Other users' listeners as a desktop user sees them. Started as root (as CI runs it), the test makes
// root's listeners inside cgroups of its own on the cgroup2 mount (a socket keeps the cgroup it was
// created in), then runs itself again as an unprivileged user, who is what it tests: the scanner, the monitor with
// a stand-in container client, and the program's snapshot, all with the privileges of a desktop user.
#include "app/ProductionMonitor.h"
#include "discovery/CgroupPaths.h"
#include "discovery/ProcessQueries.h"
#include "discovery/SocketScanner.h"
#include "monitor/PortMonitor.h"
#include "support/Unprivileged.h"
#include "terminal/PortKill.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>
#include <unistd.h>

namespace {
const char* const fixtureVariable = "TIDEWELL_OTHER_USERS";
const char* const skipVariable = "TIDEWELL_OTHER_USERS_SKIP";

// What the root side made, as the unprivileged side reads it from its environment.
struct Fixture {
    quint16 proxy = 0;     // root, in .../system.slice/docker.service; a container publishes it
    quint16 database = 0;  // root, in .../system.slice/postgresql@15-main.service
    quint16 plain = 0;     // root, in a cgroup that names no unit
    quint16 published = 0; // published by a container, with nothing listening
    QString cgroupBase;    // the fixture's cgroups under the mount
    QString client;        // the stand-in container client
    QString program;       // the program, where the unprivileged user may run it
    quint16 handed = 0;    // root's, handed over to whoever listens on `handover` once someone does
    QString handover;      // an abstract unix socket's name

    static Fixture read() {
        Fixture f;
        const QStringList fields = qEnvironmentVariable(fixtureVariable).split(u',');
        if (fields.size() != 9) return f;
        f.proxy = quint16(fields[0].toUInt());
        f.database = quint16(fields[1].toUInt());
        f.plain = quint16(fields[2].toUInt());
        f.published = quint16(fields[3].toUInt());
        f.cgroupBase = fields[4];
        f.client = fields[5];
        f.program = fields[6];
        f.handed = quint16(fields[7].toUInt());
        f.handover = fields[8];
        return f;
    }
};

std::optional<ListeningPort> rowOn(const QList<ListeningPort>& ports, quint16 port) {
    for (const auto& p : ports)
        if (p.port == port) return p;
    return std::nullopt;
}

QCoro::Task<QList<DockerContainer>> listWith(QString client) {
    DockerLocator locator({client});
    auto listing = listContainers(locator);
    co_return co_await listing;
}
QCoro::Task<std::expected<void, DockerError>> actWith(QString client, DockerAction action) {
    DockerLocator locator({client});
    auto running = runAction(std::move(action), locator);
    co_return co_await running;
}
QCoro::Task<bool> noHTTP() {
    co_return false;
}

std::unique_ptr<PortMonitor> monitorOver(const QTemporaryDir& dir, const Fixture& fixture, bool systemPorts) {
    auto settings = std::make_unique<QSettings>(dir.filePath("settings.ini"), QSettings::IniFormat);
    settings->setValue("showSystemPorts", systemPorts);
    // The monitor as the program wires it, but for the container engine and the probes.
    auto m = productionMonitor(std::move(settings));
    m->scanDocker = [client = fixture.client] { return listWith(client); };
    m->probe = [](QString, quint16) { return noHTTP(); };
    return m;
}

// The unprivileged side's own user, as the program names it (an account no one has: its number).
QString ownName() {
    return userNameForUID(::getuid());
}

// `ss -Htl --cgroup -e` as this user: port, cgroup and uid of each listening socket.
QSet<QString> ssListeners() {
    QProcess ss;
    ss.start("ss", {"-Htlne", "--cgroup"});
    if (!ss.waitForFinished(10000) || ss.exitCode() != 0) return {};
    QSet<QString> found;
    static const QRegularExpression local(R"(^\S+\s+\d+\s+\d+\s+(\S+):(\d+)\s)");
    static const QRegularExpression cgroup(R"(cgroup:(\S+))");
    static const QRegularExpression uid(R"(uid:(\d+))");
    for (const QString& line :
         QString::fromUtf8(ss.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts)) {
        const auto address = local.match(line);
        if (!address.hasMatch()) continue;
        const auto group = cgroup.match(line);
        const auto owner = uid.match(line);
        found.insert(QStringLiteral("%1 %2 %3")
                         .arg(address.captured(2),
                              userNameForUID(owner.hasMatch() ? owner.captured(1).toUInt() : 0),
                              group.hasMatch() ? group.captured(1) : QString()));
    }
    return found;
}
} // namespace

class TestOtherUsers : public QObject {
    Q_OBJECT
    Fixture fixture_;

private slots:
    void initTestCase() {
        if (qEnvironmentVariableIsSet(skipVariable)) SKIP_OR_FAIL_IN_CI(qEnvironmentVariable(skipVariable));
        if (::geteuid() == 0 || !qEnvironmentVariableIsSet(fixtureVariable))
            SKIP_OR_FAIL_IN_CI("needs to be started as root, which makes other users' listeners and then runs "
                               "it as an unprivileged user");
        fixture_ = Fixture::read();
        QVERIFY(fixture_.proxy && fixture_.database && fixture_.plain && fixture_.published && fixture_.handed);
    }

    // Root's listeners, seen by the unprivileged user: no PID, the user who opened them, and their unit's name.
    void scannerNamesThemByUserAndUnit() {
        QTcpServer own;
        QVERIFY(own.listen(QHostAddress::LocalHost));
        SocketScanner scanner;
        const auto scanned = scanner.scan();
        QVERIFY2(scanned, qPrintable(scanned ? QString() : scanned.error()));

        const auto mine = rowOn(*scanned, own.serverPort());
        QVERIFY(mine);
        QCOMPARE(mine->pid, qint32(QCoreApplication::applicationPid()));
        QCOMPARE(mine->user, ownName());

        struct Expected {
            quint16 port;
            QString name;
            QString cgroup;
        };
        const QList<Expected> expected{
            {fixture_.proxy, "docker", fixture_.cgroupBase + "/system.slice/docker.service"},
            {fixture_.database, "postgresql@15-main",
             fixture_.cgroupBase + "/system.slice/postgresql@15-main.service"},
            {fixture_.plain, "root", fixture_.cgroupBase},
        };
        for (const Expected& e : expected) {
            const auto row = rowOn(*scanned, e.port);
            QVERIFY2(row, qPrintable(QString::number(e.port)));
            QCOMPARE(row->pid, 0);
            QCOMPARE(row->user, QString("root"));
            QCOMPARE(row->processName, e.name);
            QCOMPARE(row->cgroup, e.cgroup);
            QVERIFY(row->socketInode != 0);
        }
        QVERIFY(!rowOn(*scanned, fixture_.published));
        // A second pass finds them again without walking anyone it knows.
        QVERIFY(scanner.scan());
        QCOMPARE(scanner.lastWalkCount(), 0);
    }

    // The same sockets ss shows this user at the same moment: ports, users, cgroups. Listeners that other
    // tests open and close meanwhile are left out by asking ss before and after.
    void agreesWithSs() {
        const QSet<QString> before = ssListeners();
        if (before.isEmpty()) QSKIP("ss did not answer");
        SocketScanner scanner;
        const auto scanned = scanner.scan();
        const QSet<QString> after = ssListeners();
        QVERIFY(scanned);
        QSet<QString> ours;
        for (const auto& row : *scanned)
            ours.insert(QStringLiteral("%1 %2 %3")
                            .arg(row.port)
                            .arg(row.user, row.hasProcess() ? QString() : row.cgroup));
        // Our own processes' rows carry no cgroup: compare those by port and user.
        QSet<QString> stable = before & after;
        QSet<QString> theirs;
        for (QString line : std::as_const(stable)) {
            const QStringList parts = line.split(u' ');
            const bool own = parts.value(1) == ownName();
            theirs.insert(own ? parts[0] + u' ' + parts[1] + u' ' : line);
        }
        for (const QString& line : std::as_const(theirs))
            QVERIFY2(ours.contains(line), qPrintable(line + " is missing from the scan"));
        for (const quint16 port : {fixture_.proxy, fixture_.database, fixture_.plain}) {
            const auto found = std::find_if(theirs.cbegin(), theirs.cend(), [&](const QString& l) {
                return l.startsWith(QString::number(port) + u' ');
            });
            QVERIFY2(found != theirs.cend(), qPrintable(QString::number(port)));
        }
    }

    // A server of this user's that opens a second port and closes its first between two passes, as a
    // dev server restarting its listener does: the new port is its row, with its PID, the old one is
    // gone, and nothing was looked for by walking every process; root's listeners stay rows without a
    // PID throughout.
    void ownServerThatMovesToAnotherPort() {
        QProcess server;
        server.start("/usr/bin/python3", {"-u", "-c", R"(
import socket, sys
def listen():
    s = socket.socket()
    s.bind(("127.0.0.1", 0))
    s.listen()
    return s
first = listen()
print(first.getsockname()[1])
sys.stdin.readline()
second = listen()
first.close()
print(second.getsockname()[1])
sys.stdin.readline()
)"});
        QVERIFY(server.waitForStarted(5000));
        auto nextPort = [&server] {
            while (!server.canReadLine())
                if (!server.waitForReadyRead(10000)) return quint16(0);
            return quint16(server.readLine().trimmed().toUInt());
        };
        const quint16 first = nextPort();
        QVERIFY(first);
        const auto pid = qint32(server.processId());

        SocketScanner scanner;
        auto scanned = scanner.scan();
        QVERIFY2(scanned, qPrintable(scanned ? QString() : scanned.error()));
        QVERIFY(rowOn(*scanned, first));
        QCOMPARE(rowOn(*scanned, first)->pid, pid);

        server.write("\n");
        const quint16 second = nextPort();
        QVERIFY(second);
        scanned = scanner.scan();
        QVERIFY2(scanned, qPrintable(scanned ? QString() : scanned.error()));
        const auto moved = rowOn(*scanned, second);
        QVERIFY(moved);
        QCOMPARE(moved->pid, pid);
        QCOMPARE(moved->user, ownName());
        QVERIFY(!rowOn(*scanned, first));
        for (const quint16 port : {fixture_.proxy, fixture_.database, fixture_.plain}) {
            QVERIFY2(rowOn(*scanned, port), qPrintable(QString::number(port)));
            QCOMPARE(rowOn(*scanned, port)->pid, 0);
        }
        QCOMPARE(scanner.wholeWalks(), 0);

        server.write("\n");
        QVERIFY(server.waitForFinished(10000));
    }

    // The monitor as the unprivileged user runs it: with system ports off, root's proxy is still its container's row and
    // a published port with nothing listening is one too, while the database is kept aside for the
    // search; with them on, the database and the unnamed listener are rows of their own.
    void monitorRows_data() {
        QTest::addColumn<bool>("systemPorts");
        QTest::newRow("system ports off") << false;
        QTest::newRow("system ports on") << true;
    }
    void monitorRows() {
        QFETCH(bool, systemPorts);
        QTemporaryDir dir;
        QTcpServer own; // the user's own listener: its process can be read and described
        QVERIFY(own.listen(QHostAddress::LocalHost));
        auto m = monitorOver(dir, fixture_, systemPorts);
        QCoro::waitFor(m->scan());
        QVERIFY2(!m->lastError(), qPrintable(m->lastError().value_or(QString())));

        const auto mine = rowOn(m->ports(), own.serverPort());
        QVERIFY(mine);
        QCOMPARE(mine->pid, qint32(QCoreApplication::applicationPid()));
        QCOMPARE(m->details(*mine).executablePath,
                 std::optional(QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath()));

        const auto proxy = rowOn(m->ports(), fixture_.proxy);
        QVERIFY(proxy);
        QCOMPARE(m->details(*proxy), ProcessDetails{}); // root's: nothing of its process is read
        const auto binding = m->dockerBinding(*proxy);
        QVERIFY(binding);
        QCOMPARE(binding->container.name, QString("shop-postgres-1"));
        QCOMPARE(m->services().value(proxy->id()).kind, ServiceKind::postgres);
        const auto published = rowOn(m->ports(), fixture_.published);
        QVERIFY(published);
        QCOMPARE(m->dockerBinding(*published)->container.name, QString("mailpit"));
        // Where the engine publishes it, and no user: without a socket, whose it is cannot be told.
        QCOMPARE(published->bindAddress, QString("127.0.0.1"));
        QVERIFY(published->user.isEmpty());

        const auto database = rowOn(m->ports(), fixture_.database);
        const auto plain = rowOn(m->ports(), fixture_.plain);
        QCOMPARE(database.has_value(), systemPorts);
        QCOMPARE(plain.has_value(), systemPorts);
        QCOMPARE(rowOn(m->hiddenOtherUsers(), fixture_.database).has_value(), !systemPorts);
        if (systemPorts) {
            QCOMPARE(database->processName, QString("postgresql@15-main"));
            QCOMPARE(m->services().value(database->id()).kind, ServiceKind::postgres); // by its unit's name
            QCOMPARE(plain->processName, QString("root"));
            QVERIFY(!m->dockerBinding(*database));
        } else {
            // A search for the database's port names who holds it instead of "no matches".
            m->setSearchText(QString::number(fixture_.database));
            QVERIFY(!rowOn(m->filteredPorts(), fixture_.database));
            const auto held = rowOn(m->hiddenMatches(), fixture_.database);
            QVERIFY(held);
            QCOMPARE(held->user, QString("root"));
        }
    }

    // `tidewell --list --json` as the unprivileged user: the same ports ss shows this user at the same moment, root's
    // among them with their user and no PID (whatever the panel's settings hide), and the user's own
    // listener with its process and folder. (The program finds the machine's own container client, not
    // the stand-in: its rows are the listing's tests'.)
    void listAgreesWithSs() {
        QTcpServer own;
        QVERIFY(own.listen(QHostAddress::LocalHost));
        const QSet<QString> before = ssListeners();
        if (before.isEmpty()) QSKIP("ss did not answer");
        QProcess program;
        program.start(fixture_.program, {"--list", "--json"});
        QVERIFY(program.waitForFinished(60000));
        const QSet<QString> after = ssListeners();
        QCOMPARE(program.exitCode(), 0);
        QJsonParseError error;
        const QJsonArray rows = QJsonDocument::fromJson(program.readAllStandardOutput(), &error).array();
        QVERIFY2(error.error == QJsonParseError::NoError, qPrintable(error.errorString()));

        auto portOf = [](const QString& line) { return quint16(line.section(u' ', 0, 0).toUInt()); };
        QSet<quint16> seen; // by ss, before or after
        for (const QString& line : before | after)
            seen.insert(portOf(line));
        QHash<quint16, QJsonObject> byPort;
        for (const QJsonValue& row : rows) {
            if (row["protocol"].toString() == u"udp") continue; // ss was asked for TCP
            const quint16 port = quint16(row["port"].toInt());
            byPort.insert(port, row.toObject());
            // A port a container publishes with nothing listening is the container's row, not a socket.
            QVERIFY2(seen.contains(port) || !row["container"].isNull(), qPrintable(QString::number(port)));
        }
        for (const QString& line : before& after)
            QVERIFY2(byPort.contains(portOf(line)), qPrintable(line + " is missing from the listing"));

        const QJsonObject mine = byPort.value(own.serverPort());
        QCOMPARE(mine["pid"].toInt(), int(QCoreApplication::applicationPid()));
        QCOMPARE(mine["user"].toString(), ownName());
        QCOMPARE(mine["folder"].toString(), QDir::currentPath());
        const QJsonObject proxy = byPort.value(fixture_.proxy);
        QVERIFY(proxy["pid"].isNull());
        QCOMPARE(proxy["user"].toString(), QString("root"));
        const QJsonObject database = byPort.value(fixture_.database);
        QCOMPARE(database["name"].toString(), QString("postgresql@15-main"));
        QCOMPARE(database["user"].toString(), QString("root"));
    }

    // Root's listener handed over a unix socket to a process of the user's that the scanner saw before it
    // got it: within two passes its row has that process's PID, found without a walk of everyone.
    void aListenerHandedToTheUsersProcessGetsItsPid() {
        QProcess receiver;
        receiver.start("/usr/bin/python3", {"-u", "-c", R"(
import socket, sys
print("started")
sys.stdin.readline()
u = socket.socket(socket.AF_UNIX)
u.bind("\0" + sys.argv[1])
u.listen()
c, _ = u.accept()
_, fds, _, _ = socket.recv_fds(c, 1, 1)
print("got", fds[0])
sys.stdin.readline()
)", fixture_.handover});
        QVERIFY(receiver.waitForStarted(5000));
        auto nextLine = [&receiver] {
            while (!receiver.canReadLine())
                if (!receiver.waitForReadyRead(10000)) return QByteArray();
            return receiver.readLine().trimmed();
        };
        QCOMPARE(nextLine(), QByteArray("started"));
        const auto pid = qint32(receiver.processId());

        SocketScanner scanner;
        auto scanned = scanner.scan();
        QVERIFY2(scanned, qPrintable(scanned ? QString() : scanned.error()));
        QVERIFY(rowOn(*scanned, fixture_.handed));
        QCOMPARE(rowOn(*scanned, fixture_.handed)->pid, 0);

        receiver.write("\n");
        QVERIFY(nextLine().startsWith("got"));
        std::optional<ListeningPort> row;
        for (int pass = 0; pass < 2 && !(row && row->pid == pid); ++pass) {
            scanned = scanner.scan();
            QVERIFY2(scanned, qPrintable(scanned ? QString() : scanned.error()));
            row = rowOn(*scanned, fixture_.handed);
        }
        QVERIFY(row);
        QCOMPARE(row->pid, pid);
        QCOMPARE(row->user, ownName());
        QCOMPARE(scanner.wholeWalks(), 0);

        receiver.write("\n");
        QVERIFY(receiver.waitForFinished(10000));
    }

    // `tidewell --kill` as the user: the user's own listener is ended; root's proxy port stops its
    // container through the engine's client (`stop -- ID`), never the engine; root's plain listener cannot
    // be ended without the administrator's prompt, which cannot be had here, and that is said.
    void killFromTheTerminal_data() {
        QTest::addColumn<QString>("which");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("said");
        QTest::newRow("own") << "own" << 0 << "ended python3";
        QTest::newRow("proxy") << "proxy" << 0 << "stopped container shop-postgres-1";
        QTest::newRow("root's") << "root" << 3 << "could not end root's listener on";
    }
    void killFromTheTerminal() {
        QFETCH(QString, which);
        QFETCH(int, status);
        QFETCH(QString, said);
        QProcess own;
        own.start("/usr/bin/python3", {"-u", "-c",
                                       "import socket,time\n"
                                       "s=socket.socket();s.bind(('127.0.0.1',0));s.listen()\n"
                                       "print(s.getsockname()[1])\ntime.sleep(60)"});
        QVERIFY(own.waitForStarted(5000));
        while (!own.canReadLine())
            QVERIFY(own.waitForReadyRead(10000));
        const quint16 ownPort = quint16(own.readLine().trimmed().toUInt());
        const quint16 port = which == u"own" ? ownPort : which == u"proxy" ? fixture_.proxy : fixture_.plain;
        const QString calls = QFileInfo(fixture_.client).dir().filePath("calls");
        QFile::remove(calls);

        QString err;
        if (which == u"proxy") {
            // The command's own code over the stand-in client: the machine may have a real client, whose
            // engine does not run here, in a place the program looks first.
            QTemporaryDir dir;
            const auto monitor = monitorOver(dir, fixture_, false);
            monitor->runDockerAction = [client = fixture_.client](DockerAction action) {
                return actWith(client, std::move(action));
            };
            PortKill kill{*monitor, {}, [&err](const QString& line) { err += line + '\n'; }};
            QCOMPARE(QCoro::waitFor(kill.run({PortSpec{port, false}}, false)), status);
        } else {
            QProcess program;
            program.start(fixture_.program, {"--kill", QString::number(port), "--yes"});
            QVERIFY(program.waitForFinished(60000));
            err = QString::fromUtf8(program.readAllStandardError());
            QCOMPARE(program.exitCode(), status);
        }
        QVERIFY2(err.contains(said), qPrintable(err));

        QTcpServer probe; // a port that is free again can be bound
        if (which == u"own") {
            QVERIFY(own.waitForFinished(5000));
        } else {
            QCOMPARE(own.state(), QProcess::Running);
            own.kill();
            QVERIFY(own.waitForFinished());
            QVERIFY2(!probe.listen(QHostAddress::LocalHost, port), "root's listener is gone");
        }
        QFile called(calls);
        const QStringList stops =
            called.open(QIODevice::ReadOnly)
                ? QString::fromUtf8(called.readAll()).split('\n').filter(QRegularExpression("^stop"))
                : QStringList();
        QCOMPARE(stops, which == u"proxy" ? QStringList{"stop -- 8c1e0d5b7a9f2c4e"} : QStringList());
    }

    // The program itself in snapshot mode, as the unprivileged user: it pictures the machine, not an empty one.
    void snapshotAsTheUser() {
        QTemporaryDir dir;
        QProcess program;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("TIDEWELL_SNAPSHOT", dir.filePath("shot.png"));
        env.insert("HOME", dir.path());
        env.insert("XDG_CONFIG_HOME", dir.filePath("config"));
        env.insert("QT_QPA_PLATFORM", "offscreen");
        program.setProcessEnvironment(env);
        program.start(fixture_.program, {});
        QVERIFY(program.waitForFinished(60000));
        QCOMPARE(program.exitCode(), 0);
        QVERIFY(!QImage(dir.filePath("shot.png")).isNull());
    }
};

namespace {
// The root side: root's listeners in cgroups of the test's own, a copy of the test and its stand-ins
// where the unprivileged user can reach them, then the test again as the unprivileged user. Gives its exit status.
class RootSide {
public:
    int run(int argc, char** argv) {
        const QString failure = prepare();
        if (!failure.isEmpty()) {
            qputenv(skipVariable, failure.toUtf8());
            return -1; // run in this process, where every case skips with the reason
        }
        QStringList arguments;
        for (int i = 1; i < argc; ++i)
            arguments << QString::fromLocal8Bit(argv[i]);
        QProcess test;
        test.setProcessChannelMode(QProcess::ForwardedChannels);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(fixtureVariable, fixtureText_);
        env.insert("FAKE_DOCKER_MODE", "ps");
        env.insert("HOME", work_.path());
        env.insert("XDG_CONFIG_HOME", work_.filePath("config"));
        env.insert("XDG_RUNTIME_DIR", work_.path());
        test.setProcessEnvironment(env);
        test.setWorkingDirectory(work_.path());
        test.start("/usr/bin/setpriv", asUnprivileged() << work_.filePath("tst_otherusers") << arguments);
        // A side that hangs fails: it ran nothing to its end.
        if (!test.waitForFinished(150000)) {
            std::fprintf(stderr, "FAIL: the unprivileged side did not finish within 150 s\n");
            test.kill();
            if (!test.waitForFinished(10000)) std::fprintf(stderr, "FAIL: and it could not be ended\n");
            return 1;
        }
        return test.exitStatus() == QProcess::NormalExit ? test.exitCode() : 1;
    }

    ~RootSide() {
        for (QProcess* listener : listeners_) {
            listener->closeWriteChannel(); // they end at the end of their input
            if (!listener->waitForFinished(5000)) listener->kill();
            listener->waitForFinished();
            delete listener;
        }
        // Innermost first: a cgroup with children cannot go.
        for (auto it = cgroups_.crbegin(); it != cgroups_.crend(); ++it)
            QDir().rmdir(*it);
    }

private:
    QString prepare() {
        if (!QFile::exists("/usr/bin/setpriv")) return "setpriv is not installed";
        const QString mount = cgroup2Mount();
        if (mount.isEmpty()) return "no cgroup2 hierarchy is mounted";
        const QString base = "/tidewell-test-" + QString::number(QCoreApplication::applicationPid());
        for (const QString& path : {base, base + "/system.slice", base + "/system.slice/docker.service",
                                    base + "/system.slice/postgresql@15-main.service"}) {
            if (!QDir().mkdir(mount + path)) return "the cgroup2 mount at " + mount + " is not writable";
            cgroups_.append(mount + path);
        }
        const quint16 proxy = listen(mount + base + "/system.slice/docker.service");
        const quint16 database = listen(mount + base + "/system.slice/postgresql@15-main.service");
        const quint16 plain = listen(mount + base);
        const QString handover = "tidewell-handover-" + QString::number(QCoreApplication::applicationPid());
        const quint16 handed = listen(mount + base, handover);
        if (!proxy || !database || !plain || !handed) return "root's listeners did not start";
        quint16 published = 0;
        {
            QTcpServer free; // a port nothing listens on once it closes
            free.listen(QHostAddress::LocalHost);
            published = free.serverPort();
        }

        if (!work_.isValid()) return "no temporary folder";
        QFile::setPermissions(work_.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                QFileDevice::ExeOwner | QFileDevice::ReadOther |
                                                QFileDevice::ExeOther);
        const QString self = work_.filePath("tst_otherusers");
        const QString program = work_.filePath("tidewell");
        const QString client = work_.filePath("bin/docker");
        QDir().mkpath(work_.filePath("bin"));
        QDir().mkpath(work_.filePath(".docker/bin"));
        QDir().mkpath(work_.filePath("config"));
        if (!QFile::copy(QCoreApplication::applicationFilePath(), self) ||
            !QFile::copy(TIDEWELL_BINARY, program) ||
            !QFile::copy(TIDEWELL_TERMINAL_BINARY, work_.filePath("tidewell-terminal")) ||
            !QFile::copy(TIDEWELL_DESKTOP_BINARY, work_.filePath("tidewell-desktop")) ||
            !QFile::copy(FAKE_DOCKER, client) ||
            !QFile::copy(FAKE_DOCKER, work_.filePath(".docker/bin/docker")))
            return "the test could not be copied where the unprivileged user can run it";
        const QByteArray listing =
            QStringLiteral(
                R"({"ID":"8c1e0d5b7a9f2c4e","Names":"shop-postgres-1","Labels":"com.docker.compose.project=shop,com.docker.compose.service=postgres","Ports":"127.0.0.1:%1->5432/tcp"})"
                "\n"
                R"({"ID":"3f9c2a7d41b06e58","Names":"mailpit","Labels":"","Ports":"127.0.0.1:%2->8025/tcp"})"
                "\n")
                .arg(proxy)
                .arg(published)
                .toUtf8();
        for (const QString& folder : {work_.filePath("bin"), work_.filePath(".docker/bin")}) {
            QFile file(folder + "/ps-output");
            if (!file.open(QIODevice::WriteOnly)) return "no listing for the stand-in client";
            file.write(listing);
        }
        // The stand-in writes down how it was called beside itself; the settings go to config.
        for (const QString& path : {work_.filePath("bin"), work_.filePath(".docker/bin"),
                                    work_.filePath(".docker"), work_.filePath("config")})
            if (::chown(QFile::encodeName(path).constData(), unprivilegedUid(), unprivilegedUid()) != 0)
                return "chown failed";
        fixtureText_ = QStringLiteral("%1,%2,%3,%4,%5,%6,%7,%8,%9")
                           .arg(proxy)
                           .arg(database)
                           .arg(plain)
                           .arg(published)
                           .arg(base, client, program)
                           .arg(handed)
                           .arg(handover);
        return {};
    }

    // A root listener created inside `cgroup`: the shell moves itself there, then becomes the server. With
    // `handover`, it waits until a process listens on that abstract unix socket, hands the listener to
    // it and closes its own.
    quint16 listen(const QString& cgroup, const QString& handover = {}) {
        auto* listener = new QProcess;
        listeners_.append(listener);
        listener->start("/bin/sh", {"-c", "echo $$ > \"$1/cgroup.procs\" && exec /usr/bin/python3 -c \"$2\" \"$3\"",
                                    "sh", cgroup,
                                    "import socket,sys,time\n"
                                    "s=socket.socket();s.bind(('127.0.0.1',0));s.listen()\n"
                                    "print(s.getsockname()[1],flush=True)\n"
                                    "if sys.argv[1]:\n"
                                    "  u=socket.socket(socket.AF_UNIX)\n"
                                    "  while True:\n"
                                    "    try: u.connect('\\0'+sys.argv[1]); break\n"
                                    "    except OSError: time.sleep(0.05)\n"
                                    "  socket.send_fds(u,[b'x'],[s.fileno()]); s.close(); u.close()\n"
                                    "sys.stdin.read()",
                                    handover});
        if (!listener->waitForStarted()) return 0;
        while (!listener->canReadLine())
            if (!listener->waitForReadyRead(20000)) return 0;
        return quint16(listener->readLine().trimmed().toUInt());
    }

    QTemporaryDir work_;
    QList<QProcess*> listeners_;
    QStringList cgroups_;
    QString fixtureText_;
};
} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (::geteuid() == 0 && !qEnvironmentVariableIsSet(fixtureVariable)) {
        RootSide root;
        if (const int status = root.run(argc, argv); status >= 0) return status;
    }
    TestOtherUsers test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_otherusers.moc"
