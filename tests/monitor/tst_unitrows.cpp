#include "MonitorFixture.h"
#include "discovery/ProcessSignal.h"
#include "support/ChildProcess.h"

#include <QTest>

using Ports = QList<ListeningPort>;

namespace {
ListeningPort inCgroup(ListeningPort port, QString cgroup) {
    port.cgroup = std::move(cgroup);
    return port;
}

void passes(PortMonitor& m, int count) {
    for (int i = 0; i < count; ++i)
        QCoro::waitFor(m.scan());
}
} // namespace

class TestUnitRows : public QObject {
    Q_OBJECT
private slots:
    // A row's unit: its service by the socket's cgroup, the socket unit of a port its manager holds,
    // none for a container's port or another user's own units, and none at all without systemd.
    void rowsKnowTheirUnits() {
        MonitorFixture f;
        FakeScanner scanner;
        FakeOutside outside;
        const quint32 me = 1000;
        const Ports ports{
            inCgroup(makePort(11, 6379, "redis-server"), "/system.slice/redis-server.service"),
            inCgroup(makePort(12, 8384, "syncthing"),
                     "/user.slice/user-1000.slice/user@1000.service/app.slice/syncthing.service"),
            inCgroup(makePort(13, 8385, "syncthing"),
                     "/user.slice/user-1001.slice/user@1001.service/app.slice/syncthing.service"),
            inCgroup(makePort(1, 631, "systemd"), "/init.scope"),
            inCgroup(makePort(1873, 5433, "docker-proxy", "*"), "/system.slice/docker.service"),
        };
        scanner.answers = {ports};
        outside.containers = {{"8c1e0d5b7a9f2c4e", "shop-postgres-1", "shop", "postgres", {{5433, 5432}}}};
        auto m = f.monitor(scanner, outside);
        m->viewerUid = me;
        int asked = 0;
        m->listSocketUnits = [&asked]() -> QCoro::Task<SocketUnits> {
            ++asked;
            co_return SocketUnits{{{631, false}, SystemdUnit{"cups.socket", {}}}};
        };

        passes(*m, 1);
        for (const ListeningPort& p : m->ports())
            QVERIFY2(!m->unit(p), qPrintable(p.processName)); // no systemd: no units
        QCOMPARE(asked, 0);

        m->systemdRuns = true;
        passes(*m, 2);
        auto unitOf = [&](quint16 port) {
            for (const ListeningPort& p : m->ports())
                if (p.port == port) return m->unit(p).value_or(SystemdUnit{}).name;
            return QString("no row");
        };
        QCOMPARE(unitOf(6379), QString("redis-server.service"));
        QCOMPARE(unitOf(8384), QString("syncthing.service"));
        QCOMPARE(unitOf(8385), QString()); // another user's manager does not answer to this one
        QCOMPARE(unitOf(631), QString("cups.socket"));
        QCOMPARE(unitOf(5433), QString()); // the container's Stop, not the engine's unit
        QCOMPARE(asked, 1);                // the same ports held by the manager: asked once

        Ports more = ports;
        more << inCgroup(makePort(1, 5355, "systemd"), "/init.scope");
        scanner.answers = {more};
        passes(*m, 1);
        QCOMPARE(asked, 2);
    }

    // A service whose process is killed and that systemd starts again is no success: the kill says so,
    // a notification says so, and the new row says so until its unit is stopped.
    void aKilledServiceThatSystemdStartsAgain() {
        MonitorFixture f;
        FakeScanner scanner;
        ChildProcess first(false), second(false);
        const QString cgroup = "/system.slice/tw\\x2dagain.service";
        ListeningPort before = inCgroup(makePort(first.pid(), 18090, "python3"), cgroup);
        before.startTicks = ProcessSignal::startTicks(first.pid()).value_or(0);
        ListeningPort after = inCgroup(makePort(second.pid(), 18090, "python3"), cgroup);
        scanner.answers = {Ports{before}, Ports{after}};
        auto m = f.monitor(scanner);
        m->systemdRuns = true;
        QList<NotificationRequest> delivered;
        m->deliver = [&](const NotificationRequest& r) { delivered << r; };
        QList<SystemdUnit> stopped;
        m->stopUnit = [&](SystemdUnit unit) -> QCoro::Task<std::expected<void, QString>> {
            stopped << unit;
            co_return std::expected<void, QString>{};
        };
        passes(*m, 1);
        QCOMPARE(m->unit(m->ports().value(0))->name, QString("tw\\x2dagain.service"));

        const KillResult killed = QCoro::waitFor(m->kill(before, false));
        QVERIFY(!killed);
        QCOMPARE(killed.error().description(), QString("tw-again was started again by systemd"));
        QCOMPARE(delivered.size(), 1);
        QCOMPARE(delivered[0].title, QString("tw-again was started again by systemd"));
        QCOMPARE(m->ports(), Ports{after});
        QVERIFY(m->wasStartedAgain(after));

        scanner.answers = {Ports{}};
        QVERIFY(QCoro::waitFor(m->stopUnitOf(*m->unit(after))));
        QCOMPARE(stopped, (QList<SystemdUnit>{{"tw\\x2dagain.service", {}}}));
        QCOMPARE(m->ports(), Ports{});
        QVERIFY(!m->wasStartedAgain(after));
    }

    // One that stays down after its kill is ended, after a few seconds' watch.
    void aKilledServiceThatStaysDown() {
        MonitorFixture f;
        FakeScanner scanner;
        ChildProcess child(false);
        ListeningPort port = inCgroup(makePort(child.pid(), 18091, "python3"), "/system.slice/tw.service");
        port.startTicks = ProcessSignal::startTicks(child.pid()).value_or(0);
        scanner.answers = {Ports{port}, Ports{}};
        auto m = f.monitor(scanner);
        m->systemdRuns = true;
        passes(*m, 1);
        QVERIFY(QCoro::waitFor(m->kill(port, false)));
        QCOMPARE(m->ports(), Ports{});
    }
};

QTEST_GUILESS_MAIN(TestUnitRows)
#include "tst_unitrows.moc"
