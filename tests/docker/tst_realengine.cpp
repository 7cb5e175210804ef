#include "app/ProductionMonitor.h"
#include "docker/ContainerActions.h"
#include "support/ChildProcess.h"
#include "support/Unprivileged.h"

#include <QCoroTask>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <csignal>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>

using namespace std::chrono_literals;

// Debian's docker.io engine, started by the test on a socket and data root of its own, in a network
// and mount namespace of its own, with an image made on the spot from busybox-static: containers that
// really run httpd, published on loopback through the engine's rootful proxy.
namespace {
struct Engine {
    QTemporaryDir root{QDir::tempPath() + "/tidewell-engine-XXXXXX"};
    QProcess daemon;
    QString socket;
    uint group = 0; // the socket's group: the unprivileged user's "docker" group
    QString failure;

    QString client() const {
        return QStandardPaths::findExecutable("docker", {"/usr/bin", "/usr/local/bin"});
    }

    // The client's run, its output; empty with `failure` set when it fails.
    QString docker(const QStringList& arguments, int timeout = 60000) {
        QProcess run;
        run.start(client(), QStringList{"-H", "unix://" + socket} + arguments);
        if (!run.waitForFinished(timeout) || run.exitCode() != 0) {
            failure = "docker " + arguments.join(' ') + ": " + QString::fromUtf8(run.readAllStandardError());
            return {};
        }
        return QString::fromUtf8(run.readAllStandardOutput()).trimmed();
    }

    QString start() {
        if (::geteuid() != 0) return "the engine runs as root";
        for (const char* tool : {"/usr/sbin/dockerd", "/bin/busybox"})
            if (!QFile::exists(tool))
                return QString("%1 is not installed (docker.io, busybox-static)").arg(tool);
        if (client().isEmpty()) return "no docker client";
        if (::unshare(CLONE_NEWNET | CLONE_NEWNS) != 0 ||
            ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            return "no network and mount namespace of the test's own";
        if (QProcess::execute("ip", {"link", "set", "lo", "up"}) != 0)
            return "the test's network has no loopback";
        socket = root.filePath("docker.sock");
        group = unprivilegedUid() + 1;
        daemon.setProcessChannelMode(QProcess::MergedChannels);
        daemon.setStandardOutputFile(root.filePath("dockerd.log"));
        daemon.start("/usr/sbin/dockerd",
                     {"--iptables=false", "--ip6tables=false", "--storage-driver=vfs", "--data-root",
                      root.filePath("data"), "--exec-root", root.filePath("exec"), "--pidfile",
                      root.filePath("dockerd.pid"), "-H", "unix://" + socket, "--group",
                      QString::number(group), "--containerd-namespace", "tidewell-test", "--bip",
                      "172.31.250.1/24"});
        QElapsedTimer waited;
        waited.start();
        while (docker({"version"}, 10000).isEmpty()) {
            if (daemon.state() == QProcess::NotRunning || waited.hasExpired(60000)) {
                QFile log(root.filePath("dockerd.log"));
                log.open(QIODevice::ReadOnly);
                return "dockerd did not start: " + QString::fromUtf8(log.readAll().right(400));
            }
            QThread::msleep(300);
        }
        // The image: busybox and its httpd, nothing else.
        QDir().mkpath(root.filePath("image/bin"));
        if (!QFile::copy("/bin/busybox", root.filePath("image/bin/busybox")) ||
            !QFile::link("busybox", root.filePath("image/bin/httpd")))
            return "the image's files could not be made";
        if (QProcess::execute("tar",
                              {"-C", root.filePath("image"), "-cf", root.filePath("image.tar"), "."}) != 0)
            return "the image could not be packed";
        if (docker({"import", root.filePath("image.tar"), "tidewell-httpd:1"}).isEmpty()) return failure;
        // The socket's folder, for the user in the engine's group.
        if (::chmod(QFile::encodeName(root.path()).constData(), 0755) != 0) return "the engine's folder stays closed";
        return {};
    }

    // A running container with httpd published on loopback port `port`; its id.
    QString run(const QString& name, quint16 port, const QStringList& labels = {}) {
        QStringList arguments{"run", "-d", "--name", name, "-p", QString("127.0.0.1:%1:80").arg(port)};
        for (const QString& label : labels)
            arguments << "-l" << label;
        return docker(arguments << "tidewell-httpd:1"
                                << "/bin/httpd"
                                << "-f"
                                << "-p"
                                << "80");
    }

    // The containers removed and the daemon ended (it stops containerd with it); whether it has.
    bool stop() {
        if (daemon.state() == QProcess::NotRunning) return true;
        docker({"rm", "-f", "web-a", "web-b", "web-c"});
        return endInOrder(daemon, 20000);
    }

    // Where the tests did not get to stop it (a failed start): a daemon left running is a failure too.
    ~Engine() {
        if (!stop()) qFatal("dockerd did not end");
    }
};

quint16 freePort() {
    QTcpServer free;
    free.listen(QHostAddress::LocalHost);
    return free.serverPort();
}

Engine* engine = nullptr;
QString notStarted;
} // namespace

class TestRealEngine : public QObject {
    Q_OBJECT
    QTemporaryDir work{QDir::tempPath() + "/tidewell-listing-XXXXXX"};

private slots:
    void initTestCase() {
        // CI installs the engine (.ci/run): there, one that does not start is a failure, not a skip.
        if (!notStarted.isEmpty()) SKIP_OR_FAIL_IN_CI("no engine here: " + notStarted);
        QCOMPARE(::chmod(QFile::encodeName(work.path()).constData(), 0755), 0);
        QVERIFY(QFile::copy(TIDEWELL_BINARY, work.filePath("tidewell")));
        QVERIFY(QFile::copy(TIDEWELL_TERMINAL_BINARY, work.filePath("tidewell-terminal")));
    }

    void cleanupTestCase() {
        if (notStarted.isEmpty()) QVERIFY2(engine->stop(), "dockerd did not end");
    }

    // `tidewell --list --json` as root and as a user in the engine's group: the rootful proxy's port is
    // the container's row; the user sees root's socket with no PID.
    void theProxyRowIsTheContainersRow_data() {
        QTest::addColumn<bool>("unprivileged");
        QTest::newRow("root") << false;
        QTest::newRow("a user in the docker group") << true;
    }
    void theProxyRowIsTheContainersRow() {
        QFETCH(bool, unprivileged);
        static quint16 port = freePort();
        static const QString id = engine->run("web-a", port, {"com.docker.compose.project=shop"});
        QVERIFY2(!id.isEmpty(), qPrintable(engine->failure));

        QProcess program;
        auto environment = QProcessEnvironment::systemEnvironment();
        environment.insert("DOCKER_HOST", "unix://" + engine->socket);
        environment.insert("HOME", work.path());
        program.setProcessEnvironment(environment);
        QStringList command{work.filePath("tidewell"), "--list", "--json", QString::number(port)};
        if (unprivileged)
            command = QStringList{"--reuid=" + QString::number(unprivilegedUid()),
                                  "--regid=" + QString::number(unprivilegedUid()),
                                  "--groups=" + QString::number(engine->group)} +
                      command;
        program.start(unprivileged ? "setpriv" : command.takeFirst(), command);
        QVERIFY(program.waitForFinished(60000));
        QCOMPARE(program.exitCode(), 0);
        const QJsonArray rows = QJsonDocument::fromJson(program.readAllStandardOutput()).array();
        QCOMPARE(rows.size(), 1);
        const QJsonObject row = rows[0].toObject();
        QCOMPARE(row["container"]["id"].toString(), id);
        QCOMPARE(row["container"]["name"].toString(), QString("web-a"));
        QCOMPARE(row["container"]["project"].toString(), QString("shop"));
        QCOMPARE(row["container"]["port"].toInt(), 80);
        QCOMPARE(row["user"].toString(), QString("root"));
        QCOMPARE(row["pid"].isNull(), unprivileged);
        if (!unprivileged) QCOMPARE(row["name"].toString(), QString("docker-proxy"));
    }

    // The running program with no pass of its own due for ten minutes: a container that starts is in
    // its rows through the engine's events alone, and Stop through the API ends it for good.
    void aContainerIsInTheRowsAsItStarts() {
        qputenv("DOCKER_HOST", QByteArray("unix://") + engine->socket.toUtf8());
        QTemporaryDir settings;
        auto monitor =
            productionMonitor(std::make_unique<QSettings>(settings.filePath("t.ini"), QSettings::IniFormat));
        monitor->hiddenInterval = monitor->visibleInterval = monitor->lookInterval = 10min;
        monitor->start();
        QTRY_VERIFY_WITH_TIMEOUT(monitor->hasFinishedPass(), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(monitor->containersFollowed(), 10000);

        const quint16 port = freePort();
        QElapsedTimer sinceStart;
        sinceStart.start();
        const QString id = engine->run("web-b", port);
        QVERIFY2(!id.isEmpty(), qPrintable(engine->failure));
        const qint64 started = sinceStart.elapsed();
        auto row = [&]() -> std::optional<ListeningPort> {
            for (const ListeningPort& p : monitor->ports())
                if (p.port == port && monitor->dockerBinding(p)) return p;
            return std::nullopt;
        };
        QTRY_VERIFY_WITH_TIMEOUT(row().has_value(), 10000);
        qInfo("the row came %lld ms after `docker run` returned (%lld ms after it was started)",
              sinceStart.elapsed() - started, sinceStart.elapsed());
        QCOMPARE(monitor->dockerBinding(*row())->container.id, id);
        QCOMPARE(row()->processName, QString("docker-proxy"));
        // Passes with nothing new from the engine keep what its events told.
        for (int pass = 0; pass < 3; ++pass)
            QCoro::waitFor(monitor->scan());
        QVERIFY(row().has_value());

        DockerAction stop = DockerAction::stopContainer(id, "web-b");
        stop.endpoint = monitor->dockerBinding(*row())->container.endpoint;
        QCOMPARE(stop.endpoint, engine->socket);
        const auto stopped = QCoro::waitFor(monitor->containerAction(stop));
        QVERIFY2(stopped, qPrintable(stopped ? QString() : stopped.error().description()));
        QTRY_VERIFY_WITH_TIMEOUT(!row().has_value(), 10000);
        QCOMPARE(engine->docker({"ps", "-q", "--filter", "id=" + id}), QString());
        QTest::qWait(1500); // nothing brings it back
        QVERIFY(!row().has_value());
        qunsetenv("DOCKER_HOST");
    }
};

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    Engine started;
    notStarted = started.start();
    engine = &started;
    TestRealEngine test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_realengine.moc"
