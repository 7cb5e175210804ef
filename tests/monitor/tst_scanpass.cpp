#include "MonitorFixture.h"
#include "app/ProductionMonitor.h"
#include "support/Containers.h"
#include "support/ScriptedServer.h"

#include <QSignalSpy>
#include <QTest>

using Ports = QList<ListeningPort>;

namespace {
const DockerContainer postgres{"8c1e0d5b7a9f2c4e", "shop-postgres-1", "shop", "postgres", {{5433, 5432}}};
const DockerContainer& redis = composeRedis;
const DockerContainer mailpit{"3f9c2a7d41b06e58", "mailpit", std::nullopt, std::nullopt, {{8025, 8025}}};

void passes(PortMonitor& m, int count) {
    for (int i = 0; i < count; ++i)
        QCoro::waitFor(m.scan());
}
} // namespace

class TestScanPass : public QObject {
    Q_OBJECT
private slots:
    void containerListingFollowsTheForwarder() {
        MonitorFixture f;
        FakeScanner scanner;
        FakeOutside outside;
        scanner.delay = std::chrono::milliseconds(30);
        const Ports plain{makePort(1, 3000)};
        const Ports withDocker{makePort(1, 3000), makePort(1873, 5433, "docker-proxy", "*")};
        scanner.answers = {plain, withDocker, withDocker};
        outside.containers = {postgres};
        auto m = f.monitor(scanner, outside);

        passes(*m, 1);
        QCOMPARE(outside.dockerCalls, 0); // no forwarder, no listing

        passes(*m, 1);
        // It just appeared: listed after the second main scan had finished.
        QCOMPARE(outside.scansFinishedAtDockerCall, QList<int>{2});
        QCOMPARE(m->dockerContainers(), QList<DockerContainer>{postgres});

        passes(*m, 1);
        // Known now: listed while the third main scan was still running.
        QCOMPARE(outside.scansFinishedAtDockerCall, (QList<int>{2, 2}));

        m->hideProcess("docker-proxy");
        passes(*m, 2);
        QCOMPARE(outside.dockerCalls, 2); // hidden: never listed again
    }

    // With every outside answer ready at once, a known forwarder's listing beside the main scan keeps
    // its containers.
    void containersStayWhenEverythingAnswersAtOnce() {
        MonitorFixture f;
        FakeScanner scanner;
        FakeOutside outside;
        scanner.answers = {Ports{makePort(1873, 5433, "docker-proxy", "*")}};
        outside.containers = {postgres};
        auto m = f.monitor(scanner, outside);
        QCoro::waitFor(m->scan());
        QCOMPARE(m->dockerContainers(), QList<DockerContainer>{postgres});
        QCoro::waitFor(m->scan());
        QCOMPARE(outside.dockerCalls, 2);
        QCOMPARE(m->dockerContainers(), QList<DockerContainer>{postgres});
    }

    void forwarderPortsShowTheirContainers() {
        MonitorFixture f;
        FakeScanner scanner;
        FakeOutside outside;
        const auto pg = makePort(1873, 5433, "docker-proxy", "*");
        const auto rd = makePort(1873, 6379, "docker-proxy", "127.0.0.1");
        const auto unpublished = makePort(1873, 7070, "docker-proxy", "*");
        const auto plainRedisName = makePort(44, 6380, "redis-server");
        scanner.answers = {Ports{pg, rd, plainRedisName, unpublished}};
        outside.containers = {postgres, redis};
        auto m = f.monitor(scanner, outside);
        passes(*m, 1);

        QCOMPARE(m->services().value(pg.id()),
                 (ServiceInfo{ServiceKind::postgres, QUrl("postgresql://localhost:5433")}));
        QCOMPARE(m->services().value(rd.id()).kind, ServiceKind::redis);
        QCOMPARE(m->services().value(plainRedisName.id()).kind, ServiceKind::redis);
        QCOMPARE(m->dockerBinding(pg), std::optional(DockerBinding{postgres, 5432}));
        // A forwarder port that no container publishes is classified by the forwarder's own name.
        QCOMPARE(m->dockerBinding(unpublished), std::nullopt);
        QCOMPARE(m->services().value(unpublished.id()).kind, ServiceKind::tcp);
        // Only forwarder ports are looked up.
        QCOMPARE(m->dockerBinding(makePort(9, 5433)), std::nullopt);
        QCOMPARE(m->containerCount("shop"), 2);
        QCOMPARE(m->containerCount("other"), 0);
    }

    // Each process a Podman engine leaves holding a published port makes that port its container's row,
    // told as Podman's.
    void podmanForwardersShowTheirContainers_data() {
        QTest::addColumn<QString>("forwarder");
        for (const char* name :
             {"conmon", "rootlessport", "rootlessport-ch", "slirp4netns", "pasta", "pasta.avx2"})
            QTest::newRow(name) << name;
    }
    void podmanForwardersShowTheirContainers() {
        QFETCH(QString, forwarder);
        MonitorFixture f;
        FakeScanner scanner;
        FakeOutside outside;
        const auto web = makePort(2100, 8080, forwarder, "*");
        DockerContainer container{"c3", "shop_web_1", "shop", "web", {{8080, 80}}, ContainerEngine::podman};
        scanner.answers = {Ports{web}};
        outside.containers = {container};
        auto m = f.monitor(scanner, outside);
        passes(*m, 1);
        QCOMPARE(m->dockerBinding(web), std::optional(DockerBinding{container, 80}));
        QCOMPARE(newPortBody(web, m->dockerBinding(web)), QString("web (Podman, shop) started listening"));
    }

    void probesAreLimitedPerPortId() {
        MonitorFixture f;
        FakeScanner scanner;
        FakeOutside outside;
        const auto silent = makePort(10, 7777, "myapp");
        const auto web = makePort(11, 7778, "myapp", "::1");
        const auto db = makePort(12, 5432, "postgres");
        scanner.answers = {Ports{silent, web, db}};
        outside.httpPorts = {7778};
        auto m = f.monitor(scanner, outside);

        passes(*m, 12);
        QCOMPARE(outside.probes.value(7777), 10);
        QCOMPARE(m->probeMisses().value(silent.id()), 10);
        QCOMPARE(m->services().value(silent.id()).kind, ServiceKind::tcp);
        QCOMPARE(outside.probes.value(7778), 1); // a hit is never probed again
        QCOMPARE(m->services().value(web.id()),
                 (ServiceInfo{ServiceKind::http, QUrl("http://localhost:7778")}));
        QVERIFY(m->probeHits().contains(web.id()));
        QCOMPARE(outside.probes.value(5432), 0); // classified ports are not probed
        QVERIFY(outside.probedHosts.contains("localhost"));

        // The silent server restarts under a new PID: a new id, probed afresh; the old entries go.
        const auto restarted = makePort(20, 7777, "myapp");
        scanner.answers = {Ports{restarted, web, db}};
        passes(*m, 1);
        QCOMPARE(outside.probes.value(7777), 11);
        QVERIFY(!m->probeMisses().contains(silent.id()));
        QCOMPARE(m->probeMisses().value(restarted.id()), 1);
    }

    void equalPassesTouchNothing() {
        MonitorFixture f;
        FakeScanner scanner;
        FakeOutside outside;
        scanner.answers = {Ports{makePort(1, 3000), makePort(1873, 5433, "docker-proxy", "*")}};
        outside.containers = {postgres, mailpit};
        auto m = f.monitor(scanner, outside);
        passes(*m, 2);

        QSignalSpy ports(m.get(), &PortMonitor::portsChanged);
        QSignalSpy services(m.get(), &PortMonitor::servicesChanged);
        QSignalSpy containers(m.get(), &PortMonitor::dockerContainersChanged);
        QSignalSpy docker(m.get(), &PortMonitor::dockerChanged);
        passes(*m, 2);
        QCOMPARE(ports.count() + services.count() + containers.count() + docker.count(), 0);

        outside.containers = {postgres};
        passes(*m, 1);
        QCOMPARE(containers.count(), 1);
        QCOMPARE(docker.count(), 1);
    }

    // Other users' listeners (no PID to be seen) are rows while system ports are shown; otherwise they
    // are kept aside, where the search finds them, and the count is about the rows shown.
    void otherUsersListenersFollowTheSetting() {
        MonitorFixture f;
        FakeScanner scanner;
        FakeOutside outside;
        const auto postgresql = otherUserPort(71, 5432, "postgresql@15-main", "postgres",
                                              "/system.slice/postgresql@15-main.service");
        const auto sshd = otherUserPort(72, 22, "ssh", "root", "/system.slice/ssh.service");
        scanner.answers = {Ports{sshd, makePort(5, 80), postgresql}};
        auto m = f.monitor(scanner, outside);
        passes(*m, 1);
        QCOMPARE(m->ports(), Ports{makePort(5, 80)});
        QCOMPARE(m->hiddenOtherUsers(), (Ports{sshd, postgresql}));
        QCOMPARE(outside.dockerCalls, 0); // cgroups that name no engine start no listing

        m->setSearchText(" 543 ");
        QVERIFY(m->filteredPorts().isEmpty());
        QCOMPARE(m->hiddenMatches(), Ports{postgresql});
        m->setSearchText("80");
        QVERIFY(m->hiddenMatches().isEmpty());

        m->setShowSystemPorts(true);
        passes(*m, 1);
        QCOMPARE(m->ports(), (Ports{sshd, makePort(5, 80), postgresql}));
        QVERIFY(m->hiddenOtherUsers().isEmpty());
        QCOMPARE(m->services().value(postgresql.id()).kind, ServiceKind::postgres);
        QCOMPARE(postgresql.id(), QString("s71:5432"));
    }

    // A rootful engine's proxy runs as root: its socket is a container row whatever the setting, and a
    // port the listing publishes with nothing listening (forwarded in the kernel) is one too.
    void rootfulEngineRowsAreContainers_data() {
        QTest::addColumn<QString>("cgroup");
        QTest::addColumn<int>("listingsInFirstTwoPasses");
        QTest::newRow("docker.service names the engine") << "/system.slice/docker.service" << 2;
        QTest::newRow("a libpod scope names the engine") << "/machine.slice/libpod-conmon-4f2a.scope" << 2;
        // Without systemd's names: a look now, then every 10 s while the socket stays unbound... but
        // once bound, it is a container row, which keeps the listing going.
        QTest::newRow("cgroups name nothing") << "/" << 2;
    }
    void rootfulEngineRowsAreContainers() {
        QFETCH(QString, cgroup);
        QFETCH(int, listingsInFirstTwoPasses);
        MonitorFixture f;
        FakeScanner scanner;
        FakeOutside outside;
        const auto proxy = otherUserPort(81, 5433, "docker", "root", cgroup);
        scanner.answers = {Ports{makePort(5, 80), proxy}};
        outside.containers = {postgres, mailpit}; // mailpit's 8025 has no socket at all
        auto m = f.monitor(scanner, outside);
        m->viewerUid = 1000;
        passes(*m, 2);
        QCOMPARE(outside.dockerCalls, listingsInFirstTwoPasses);
        QVERIFY(!m->showSystemPorts());
        QCOMPARE(m->ports().size(), 3);
        QCOMPARE(m->ports()[1], proxy);
        QCOMPARE(m->dockerBinding(proxy)->container, postgres);
        QCOMPARE(m->services().value(proxy.id()).kind, ServiceKind::postgres);
        const ListeningPort& forwarded = m->ports()[2];
        QCOMPARE(forwarded.port, quint16(8025));
        QVERIFY(!forwarded.hasProcess());
        QCOMPARE(forwarded.socketInode, quint64(0));
        QCOMPARE(m->dockerBinding(forwarded)->container, mailpit);
        QVERIFY(m->hiddenOtherUsers().isEmpty());

        // The kernel-forwarded row has nothing to signal.
        const KillResult killed = QCoro::waitFor(m->kill(forwarded, false));
        QVERIFY(!killed);
        QCOMPARE(killed.error().description(), QString("No process listens on port 8025"));

        // The containers stop: their rows go, and the other user's socket is hidden with the setting off.
        outside.containers = {};
        passes(*m, 1);
        QCOMPARE(m->ports(), Ports{makePort(5, 80)});
        QCOMPARE(m->hiddenOtherUsers(), Ports{proxy});
    }

    // Where cgroups name nothing, another user's socket that no container publishes starts a listing at
    // most every 10 s, not every pass.
    void unnamedListenersAreCheckedEveryTenSeconds() {
        MonitorFixture f;
        FakeScanner scanner;
        FakeOutside outside;
        scanner.answers = {Ports{otherUserPort(91, 2024, "root")}};
        auto m = f.monitor(scanner, outside);
        m->viewerUid = 1000;
        auto clock = std::chrono::steady_clock::now();
        m->now = [&clock] { return clock; };
        passes(*m, 3);
        QCOMPARE(outside.dockerCalls, 1);
        clock += std::chrono::seconds(9);
        passes(*m, 1);
        QCOMPARE(outside.dockerCalls, 1);
        clock += std::chrono::seconds(1);
        passes(*m, 2);
        QCOMPARE(outside.dockerCalls, 2);

        // Root sees every process: a socket it cannot place is no engine's proxy.
        m->viewerUid = 0;
        clock += std::chrono::seconds(60);
        passes(*m, 2);
        QCOMPARE(outside.dockerCalls, 2);
    }

    void passFilterDropsHiddenAndServiceProcesses_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("isSystemService");
        QTest::newRow("a macOS service's name: Heimdal's Kerberos server here") << "kdc" << false;
        QTest::newRow("printing") << "cupsd" << true;
        QTest::newRow("resolver, as the kernel cuts its name") << "systemd-resolve" << true;
        QTest::newRow("mail on Debian") << "exim4" << true;
        QTest::newRow("printing, by its unit") << "cups" << true;
        QTest::newRow("resolver, by its unit") << "systemd-resolved" << true;
        QTest::newRow("name differs in case") << "Cupsd" << false;
        QTest::newRow("a database") << "postgres" << false;
        QTest::newRow("ssh") << "sshd" << false;
        QTest::newRow("mDNS, over UDP") << "avahi-daemon" << true;
    }
    void passFilterDropsHiddenAndServiceProcesses() {
        QFETCH(QString, name);
        QFETCH(bool, isSystemService);
        MonitorFixture f;
        FakeScanner scanner;
        scanner.answers = {Ports{makePort(1, 1000, name), makePort(3, 1002, "ruby")}};
        auto m = f.monitor(scanner);
        m->setHiddenProcessNames({"ruby"});
        passes(*m, 1);
        QCOMPARE(m->ports(), isSystemService ? Ports{} : Ports{makePort(1, 1000, name)});

        m->setHideSystemServices(false);
        passes(*m, 1);
        QCOMPARE(m->ports(), Ports{makePort(1, 1000, name)});
    }

    // A process is described once while it listens, in the pass that first lists it; a PID that
    // another process took, or a process that now runs another program, is described again.
    void processDetailsFollowThePorts() {
        MonitorFixture f;
        FakeScanner scanner;
        ListeningPort reused = makePort(101, 3002);
        reused.startTicks = 999;
        scanner.answers = {Ports{makePort(101, 3000), makePort(101, 3001), makePort(102, 3001)},
                           Ports{makePort(102, 3001)}, Ports{makePort(102, 3001), reused},
                           Ports{makePort(102, 3001, "deno"), reused}};
        auto m = f.monitor(scanner);
        QList<ListeningPort> described;
        m->describe = [&described](const ListeningPort& port) {
            described.append(port);
            return ProcessDetails{"App " + QString::number(port.pid), {}, {}, {}, {}, {}};
        };
        passes(*m, 1);
        QCOMPARE(described.size(), 2);
        QCOMPARE(m->details(makePort(101, 3001)).applicationName, QString("App 101"));

        passes(*m, 1);
        QCOMPARE(described.size(), 2);
        QCOMPARE(m->details(makePort(101, 3000)), ProcessDetails{}); // gone with its ports
        QCOMPARE(m->details(makePort(102, 3001)).applicationName, QString("App 102"));

        passes(*m, 1);
        QCOMPARE(described.size(), 3);
        QCOMPARE(described.last().startTicks, quint64(999));

        passes(*m, 1); // 102 ran another program
        QCOMPARE(described.size(), 4);
        QCOMPARE(described.last().processName, QString("deno"));
    }

    // The production scanners and probe against servers this test holds: one HTTP, one silent, both on
    // ports no rule knows.
    void productionDefaultsFindAndProbeRealServers() {
        ScriptedServer web(ScriptedServer::Mode::http, response("404 Not Found"));
        ScriptedServer silent(ScriptedServer::Mode::silent);
        QVERIFY(web.listen(QHostAddress::LocalHost));
        QVERIFY(silent.listen(QHostAddress::LocalHost));
        MonitorFixture f;
        const auto production = productionMonitor(f.settings());
        PortMonitor& m = *production;
        QCoro::waitFor(m.scan());
        QVERIFY2(!m.lastError(), qPrintable(m.lastError().value_or(QString())));

        const qint32 pid = qint32(QCoreApplication::applicationPid());
        const QString webId = QString("%1:%2").arg(pid).arg(web.serverPort());
        const QString silentId = QString("%1:%2").arg(pid).arg(silent.serverPort());
        QCOMPARE(
            m.services().value(webId),
            (ServiceInfo{ServiceKind::http, QUrl(QString("http://localhost:%1").arg(web.serverPort()))}));
        QCOMPARE(m.services().value(silentId).kind, ServiceKind::tcp);
        QCOMPARE(m.probeMisses().value(silentId), 1);
        // Any other prober on the machine (a running Tidewell) may knock too; every knock is one HEAD.
        QVERIFY(!web.requestLines.isEmpty());
        for (const QByteArray& line : web.requestLines)
            QCOMPARE(line, QByteArray("HEAD / HTTP/1.1"));
    }

    // While the engines' events keep the listing, it costs nothing: every pass lists, no forwarder
    // needed, and a port published with no socket (UDP on IPv6 loopback here) has its row at once.
    void aFollowedEngineIsListedWithoutAForwarder() {
        MonitorFixture f;
        FakeScanner scanner;
        FakeOutside outside;
        scanner.answers = {Ports{makePort(1, 3000)}};
        const DockerContainer dns{"5d1a0c", "dns", std::nullopt, std::nullopt, {{5353, 53, "[::1]", true}}};
        outside.containers = {dns};
        auto m = f.monitor(scanner, outside);
        bool followed = false;
        m->containersFollowed = [&followed] { return followed; };
        passes(*m, 1);
        QCOMPARE(outside.dockerCalls, 0);

        followed = true;
        passes(*m, 2);
        QCOMPARE(outside.dockerCalls, 2);
        QCOMPARE(m->ports().size(), 2);
        const ListeningPort row = m->ports()[1];
        QVERIFY(row.udp);
        QCOMPARE(row.bindAddress, QString("::1"));
        QCOMPARE(row.ipVersions, IPVersions(IPVersion::v6));
        QCOMPARE(row.id(), QString("0:5353/udp"));
        QCOMPARE(m->dockerBinding(row)->container, dns);
        // TCP 5353 is no port of the container's.
        ListeningPort tcp = row;
        tcp.udp = false;
        QVERIFY(!m->dockerBinding(tcp));
    }

    void publishedPortsWithoutASocketGetARow() {
        const Ports ports{makePort(5, 80), makePort(1873, 5433, "docker-proxy", "*")};
        QCOMPARE(withPublishedPorts(ports, {}), ports);
        const Ports all = withPublishedPorts(ports, bindingMap({postgres, mailpit}));
        QCOMPARE(all.size(), 3);
        QCOMPARE(all[1], ports[1]); // 5433 has its forwarder already
        QCOMPARE(all[2].port, quint16(8025));
        QCOMPARE(all[2].processName, QString("docker"));
        QCOMPARE(all[2].id(), QString("0:8025"));
    }
};

QTEST_MAIN(TestScanPass)
#include "tst_scanpass.moc"
