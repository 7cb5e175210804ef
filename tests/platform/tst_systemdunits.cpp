#include "platform/SystemdUnits.h"

#include <QCoroTask>
#include <QFile>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>

using namespace std::chrono_literals;
using Port = std::pair<quint16, bool>;
// Lets the listenedPort table carry this type in its columns. The alias matters here: the comma in
// std::pair<quint16, bool> would split the macro's argument in two.
Q_DECLARE_METATYPE(std::optional<Port>)

namespace {
// The system bus of the test: a second private bus, as the session bus is dbus-run-session's.
QString systemBusAddress;
QProcess systemBus;

// A stand-in manager on one of the buses, with its units; it goes when the test does.
struct StandInManager {
    QTemporaryDir dir;
    QProcess process;
    bool started = false; // it said "ready": it owns the name

    StandInManager(const QByteArray& units, const QString& busAddress = {}) {
        QFile file(dir.filePath("units.json"));
        if (!file.open(QIODevice::WriteOnly) || file.write(units) != units.size()) return;
        // Closing flushes the buffered JSON, so the process started below reads a complete file.
        file.close();
        QStringList arguments{STAND_IN_SYSTEMD, file.fileName(), dir.filePath("calls")};
        if (!busAddress.isEmpty()) arguments << busAddress;
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start("/usr/bin/python3", arguments);
        started = process.waitForReadyRead(20000) && process.readAll().startsWith("ready");
    }
    // A stand-in that outlives its test would answer the next one's calls.
    ~StandInManager() {
        if (process.state() == QProcess::NotRunning) return;
        process.kill();
        if (!process.waitForFinished(10000)) qFatal("the stand-in systemd did not end");
    }
    bool ready() const { return started; }
    // Read afresh at each use, so it shows the calls logged up to now, one per line and in order;
    // with no log yet the list is empty.
    QStringList calls() const {
        QFile file(dir.filePath("calls"));
        file.open(QIODevice::ReadOnly);
        return QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
    }
};
} // namespace

class TestSystemdUnits : public QObject {
    Q_OBJECT
private slots:
    // A stop is done once its job is removed with "done"; every other end says why.
    void stopWaitsForTheJob_data() {
        QTest::addColumn<QString>("unit");
        QTest::addColumn<QByteArray>("stop");
        QTest::addColumn<bool>("user");
        QTest::addColumn<QString>("failure"); // empty: stopped
        QTest::newRow("done") << "redis-server.service" << QByteArray("done") << false << "";
        QTest::newRow("a user's unit") << "vite-dev.service" << QByteArray("done") << true << "";
        QTest::newRow("failed") << "redis-server.service" << QByteArray("failed") << false
                                << "redis-server could not stop (failed)";
        QTest::newRow("its stop timed out") << "redis-server.service" << QByteArray("timeout") << false
                                            << "redis-server did not stop in time";
        QTest::newRow("polkit said no")
            << "redis-server.service" << QByteArray("deny") << false
            << "systemd refused to stop redis-server: Interactive authentication required.";
        // ghost.service is not in the JSON the test writes, so the StopUnit call itself is refused
        // and there is no job to wait for.
        QTest::newRow("no such unit") << "ghost.service" << QByteArray() << false
                                      << "systemd refused to stop ghost: Unit ghost.service not loaded.";
        // Here it is the 2 s limit given to stop() that runs out, whereas in the "timeout" row the
        // job ends with that result; both give the same message.
        QTest::newRow("the job never ends")
            << "redis-server.service" << QByteArray("hang") << false << "redis-server did not stop in time";
    }
    void stopWaitsForTheJob() {
        QFETCH(QString, unit);
        QFETCH(QByteArray, stop);
        QFETCH(bool, user);
        QFETCH(QString, failure);
        // arg() fills both %1 places, so either unit ends its stop the same way and the row's unit
        // column picks which one is asked for.
        const QByteArray units =
            QString(R"({"redis-server.service": {"stop": "%1"}, "vite-dev.service": {"stop": "%1"}})")
                .arg(stop)
                .toUtf8();
        StandInManager manager(units, user ? QString() : systemBusAddress);
        QVERIFY(manager.ready());
        const auto stopped = QCoro::waitFor(SystemdUnits::stop({unit, {user, 1000}}, 2s));
        QCOMPARE(stopped ? QString() : stopped.error(), failure);
        // Subscribe has to come before StopUnit, or the signal that the job was removed could be
        // missed. Only the first two calls are compared; later ones are left open.
        QCOMPARE(manager.calls().mid(0, 2), (QStringList{"Subscribe", "StopUnit " + unit + " replace"}));
    }

    // A socket unit is stopped first, so that nothing starts its service again, then the service.
    void aSocketUnitStopsItsServiceToo() {
        StandInManager manager(R"({"cups.socket": {}, "cups.service": {}, "lone.socket": {}})",
                               systemBusAddress);
        QVERIFY(manager.ready());
        QVERIFY(QCoro::waitFor(SystemdUnits::stop({"cups.socket", {}}, 5s)));
        // The filter drops calls such as Subscribe but keeps the order, which is the point: the
        // socket goes before the service.
        QCOMPARE(manager.calls().filter("StopUnit"),
                 (QStringList{"StopUnit cups.socket replace", "StopUnit cups.service replace"}));
        // A socket unit whose service was never loaded is stopped all the same.
        QVERIFY(QCoro::waitFor(SystemdUnits::stop({"lone.socket", {}}, 5s)));
    }

    // The active socket units of the system's manager and of the user's, by the ports they listen on.
    void socketUnitsOfBothManagers() {
        StandInManager system(R"({
            "cups.socket": {"listen": [["Stream", "0.0.0.0:631"], ["Stream", "[::]:631"]]},
            "avahi-daemon.socket": {"listen": [["Stream", "/run/avahi-daemon/socket"]]},
            "dnsmasq.socket": {"listen": [["Datagram", "127.0.0.53:53"]]},
            "sleeping.socket": {"listen": [["Stream", "0.0.0.0:7000"]], "active": "inactive"},
            "ssh.service": {}})",
                              systemBusAddress);
        StandInManager user(R"({"dev-server.socket": {"listen": [["Stream", "127.0.0.1:8080"]]}})");
        QVERIFY(system.ready());
        QVERIFY(user.ready());
        const SocketUnits units = QCoro::waitFor(SystemdUnits::listeningSocketUnits());
        // Three keys remain: 631 once, though cups.socket listens on it for IPv4 and IPv6, then 53
        // for UDP and 8080 from the user's manager. The unix socket has no port, and
        // sleeping.socket is not active.
        QCOMPARE(units.size(), 3);
        QCOMPARE(units.value({631, false}), (SystemdUnit{"cups.socket", {}}));
        QCOMPARE(units.value({53, true}), (SystemdUnit{"dnsmasq.socket", {}}));
        // A unit of the user's manager carries the user flag and the uid, while the system's units
        // above equal one with a default owner.
        QCOMPARE(units.value({8080, false}), (SystemdUnit{"dev-server.socket", {true, ::geteuid()}}));
        // The state and the name pattern go to the manager in a single call, so units that don't
        // match are not asked for one by one.
        QCOMPARE(system.calls().filter("ListUnitsByPatterns"),
                 QStringList{"ListUnitsByPatterns active *.socket"});
    }

    void listenedPort_data() {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("address");
        QTest::addColumn<std::optional<Port>>("port");
        QTest::newRow("IPv4") << "Stream"
                              << "0.0.0.0:631" << std::optional<Port>({631, false});
        // The address has colons of its own, so the port is what follows the last one, after the
        // bracket.
        QTest::newRow("IPv6") << "Stream"
                              << "[::1]:8080" << std::optional<Port>({8080, false});
        QTest::newRow("a port alone") << "Stream"
                                      << "22" << std::optional<Port>({22, false});
        QTest::newRow("UDP") << "Datagram"
                             << "[::]:5353" << std::optional<Port>({5353, true});
        QTest::newRow("a unix socket") << "Stream"
                                       << "/run/cups/cups.sock" << std::optional<Port>();
        QTest::newRow("an abstract one") << "Datagram"
                                         << "@/org/kernel/udev" << std::optional<Port>();
        QTest::newRow("a FIFO") << "FIFO"
                                << "/run/initctl" << std::optional<Port>();
        QTest::newRow("netlink") << "Netlink"
                                 << "kobject-uevent 1" << std::optional<Port>();
        QTest::newRow("port 0") << "Stream"
                                << "0.0.0.0:0" << std::optional<Port>();
        // 70000 does not fit in quint16: cut down to 16 bits it would pass for port 4464, so the
        // range has to be checked before narrowing.
        QTest::newRow("too high") << "Stream"
                                  << "0.0.0.0:70000" << std::optional<Port>();
    }
    void listenedPort() {
        QFETCH(QString, type);
        QFETCH(QString, address);
        QFETCH(std::optional<Port>, port);
        QCOMPARE(SystemdUnits::listenedPort(type, address), port);
    }
};

int main(int argc, char** argv) {
    // The system bus is read from the environment once, on first use: it is the test's own before then.
    systemBus.start("dbus-daemon", {"--config-file=" PRIVATE_BUS_CONFIG, "--nofork", "--print-address=1"});
    // --print-address makes the daemon write its address as a line on standard output; having it
    // also means the bus can be reached.
    if (!systemBus.waitForReadyRead(10000)) return 1;
    systemBusAddress = QString::fromUtf8(systemBus.readLine()).trimmed();
    qputenv("DBUS_SYSTEM_BUS_ADDRESS", systemBusAddress.toUtf8());
    QCoreApplication app(argc, argv);
    TestSystemdUnits test;
    // The result is kept rather than returned at once, because the bus still has to be ended.
    const int status = QTest::qExec(&test, argc, argv);
    systemBus.kill();
    // A bus that outlives the kill turns the run into a failure, even when the tests passed.
    if (!systemBus.waitForFinished(10000)) {
        std::fputs("the test's system bus did not end\n", stderr);
        return 1;
    }
    return status;
}

#include "tst_systemdunits.moc"
