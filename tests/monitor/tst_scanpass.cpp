#include "MonitorFixture.h"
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

    void systemPortsOnlyWhenAskedFor() {
        MonitorFixture f;
        FakeScanner scanner;
        FakeOutside outside;
        scanner.answers = {Ports{makePort(5, 80), makePort(7, 9000)}};
        outside.systemPorts = {makePort(5, 80, "other name"), makePort(3, 631, "lpd"),
                               makePort(1, 5000, "sshd")};
        auto m = f.monitor(scanner, outside);
        passes(*m, 1);
        QCOMPARE(outside.systemCalls, 0);
        QCOMPARE(m->ports().size(), 2);

        m->setShowSystemPorts(true);
        passes(*m, 1);
        QCOMPARE(outside.systemCalls, 1);
        QCOMPARE(m->ports(), (Ports{makePort(5, 80), makePort(3, 631, "lpd"), makePort(1, 5000, "sshd"),
                                    makePort(7, 9000)}));
    }

    void passFilterDropsHiddenAndServiceProcesses_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("isSystemService");
        QTest::newRow("macOS") << "rapportd" << true;
        QTest::newRow("printing") << "cupsd" << true;
        QTest::newRow("resolver, as the kernel cuts its name") << "systemd-resolve" << true;
        QTest::newRow("mail on Debian") << "exim4" << true;
        QTest::newRow("name differs in case") << "Rapportd" << false;
        QTest::newRow("a database") << "postgres" << false;
        QTest::newRow("ssh") << "sshd" << false;
        QTest::newRow("UDP only, never listed") << "avahi-daemon" << false;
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

        m->setHideMacOSServices(false);
        passes(*m, 1);
        QCOMPARE(m->ports(), Ports{makePort(1, 1000, name)});
    }

    void resolverCacheFollowsThePorts() {
        MonitorFixture f;
        FakeScanner scanner;
        scanner.answers = {Ports{makePort(101, 3000), makePort(102, 3001)}, Ports{makePort(102, 3001)}};
        auto m = f.monitor(scanner);
        passes(*m, 1);
        for (const auto& p : m->ports())
            m->resolver().presentation(p, ServiceKind::http);
        QCOMPARE(m->resolver().cache.size(), 2);
        passes(*m, 1);
        QCOMPARE(m->resolver().cache.keys(), QList<qint32>{102});
    }

    // The production scanners and probe against servers this test holds: one HTTP, one silent, both on
    // ports no rule knows.
    void productionDefaultsFindAndProbeRealServers() {
        ScriptedServer web(ScriptedServer::Mode::http, response("404 Not Found"));
        ScriptedServer silent(ScriptedServer::Mode::silent);
        QVERIFY(web.listen(QHostAddress::LocalHost));
        QVERIFY(silent.listen(QHostAddress::LocalHost));
        MonitorFixture f;
        PortMonitor m(f.settings(), false);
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

    void mergeKeepsLsofAndSorts() {
        const Ports main{makePort(5, 80), makePort(9, 443)};
        QCOMPARE(mergeSystemPorts(main, {}), main);
        QCOMPARE(mergeSystemPorts(main, {makePort(5, 80, "dup"), makePort(1, 443), makePort(2, 22)}),
                 (Ports{makePort(2, 22), makePort(5, 80), makePort(1, 443), makePort(9, 443)}));
    }
};

QTEST_MAIN(TestScanPass)
#include "tst_scanpass.moc"
