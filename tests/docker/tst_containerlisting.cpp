#include "docker/ContainerListing.h"

#include <QTest>

using Mappings = QList<DockerPortMapping>;
using Ports = std::optional<QList<quint16>>;
Q_DECLARE_METATYPE(Ports)

class TestContainerListing : public QObject {
    Q_OBJECT
private slots:
    void portSpec_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<Ports>("ports");
        QTest::newRow("single") << "5432" << Ports(QList<quint16>{5432});
        QTest::newRow("range") << "8000-8002" << Ports(QList<quint16>{8000, 8001, 8002});
        QTest::newRow("one-port range") << "80-80" << Ports(QList<quint16>{80});
        QTest::newRow("falling range") << "8002-8000" << Ports();
        QTest::newRow("zero and top") << "0-1" << Ports(QList<quint16>{0, 1});
        QTest::newRow("above 65535") << "65536" << Ports();
        QTest::newRow("not a number") << "http" << Ports();
        QTest::newRow("three pieces") << "1-2-3" << Ports();
        QTest::newRow("empty") << "" << Ports();
        QTest::newRow("dangling dash keeps the one piece") << "53-" << Ports(QList<quint16>{53});
    }
    void portSpec() {
        QFETCH(QString, text);
        QFETCH(Ports, ports);
        QCOMPARE(parsePortSpec(text), ports);
    }

    void ports_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<Mappings>("mappings");
        QTest::newRow("IPv4 and IPv6 of one port")
            << "0.0.0.0:5432->5432/tcp, :::5432->5432/tcp" << Mappings{{5432, 5432}};
        QTest::newRow("range") << "0.0.0.0:8000-8002->8000-8002/tcp"
                               << Mappings{{8000, 8000}, {8001, 8001}, {8002, 8002}};
        QTest::newRow("different container port") << "127.0.0.1:5433->5432/tcp" << Mappings{{5433, 5432}};
        QTest::newRow("bracketed IPv6") << "[::]:8080->80/tcp" << Mappings{{8080, 80}};
        QTest::newRow("unpublished") << "5432/tcp" << Mappings{};
        QTest::newRow("udp") << "0.0.0.0:53->53/udp" << Mappings{};
        QTest::newRow("two host ports, one container port") << "0.0.0.0:8000-8001->8000/tcp" << Mappings{};
        QTest::newRow("falling range") << "0.0.0.0:8002-8000->80-82/tcp" << Mappings{};
        QTest::newRow("no host address") << "5000->5000/tcp" << Mappings{};
        QTest::newRow("duplicate host port keeps the first")
            << "0.0.0.0:9000->9000/tcp, 0.0.0.0:9000-9001->1-2/tcp" << Mappings{{9000, 9000}, {9001, 2}};
        QTest::newRow("mixed list with tabs")
            << "\t0.0.0.0:1->2/tcp ,5/tcp,, 0.0.0.0:3->4/tcp\t" << Mappings{{1, 2}, {3, 4}};
        QTest::newRow("empty") << "" << Mappings{};
    }
    void ports() {
        QFETCH(QString, text);
        QFETCH(Mappings, mappings);
        QCOMPARE(parsePorts(text), mappings);
    }

    void labels() {
        const auto labels =
            parseLabels(u"com.docker.compose.project=shop,com.docker.compose.service=postgres,"
                        "url=a=b,noequals,,k=1,k=2,list=x,y");
        QCOMPARE(labels.value("com.docker.compose.project"), QString("shop"));
        QCOMPARE(labels.value("com.docker.compose.service"), QString("postgres"));
        QCOMPARE(labels.value("url"), QString("a=b"));
        QCOMPARE(labels.value("k"), QString("2"));
        QCOMPARE(labels.value("list"), QString("x")); // a comma inside a value cuts it
        QVERIFY(!labels.contains("noequals"));
        QVERIFY(!labels.contains("y"));
    }

    void containerLines() {
        const QString output =
            R"({"ID":"8c1e0d5b7a9f","Names":"shop-postgres-1","Labels":"com.docker.compose.project=shop,com.docker.compose.service=postgres","Ports":"0.0.0.0:5433->5432/tcp","Image":"postgres:16"})"
            "\nnot json at all\n"
            R"({"Names":"no-id"})"
            "\n"
            R"({"ID":7,"Names":"id-not-text"})"
            "\n[1,2]\n\n"
            R"({"ID":"3f9c2a7d41b0","Names":"mailpit","Ports":"0.0.0.0:8025->8025/tcp, 1025/tcp"})"
            "\n"
            R"({"ID":"abc","Names":"bare","Labels":7,"Ports":null})";
        const auto containers = parseContainers(output);
        QCOMPARE(containers.size(), 3);
        QCOMPARE(containers[0],
                 (DockerContainer{"8c1e0d5b7a9f", "shop-postgres-1", "shop", "postgres", {{5433, 5432}}}));
        QCOMPARE(containers[1],
                 (DockerContainer{"3f9c2a7d41b0", "mailpit", std::nullopt, std::nullopt, {{8025, 8025}}}));
        QCOMPARE(containers[2], (DockerContainer{"abc", "bare", std::nullopt, std::nullopt, {}}));
    }

    void bindingMapKeepsTheFirstPublisher() {
        const DockerContainer first{"1", "first", {}, {}, {{8080, 80}, {5432, 5432}}};
        const DockerContainer second{"2", "second", {}, {}, {{8080, 8080}, {6379, 6379}}};
        const auto map = bindingMap({first, second});
        QCOMPARE(map.size(), 3);
        QCOMPARE(map.value(8080), (DockerBinding{first, 80}));
        QCOMPARE(map.value(6379), (DockerBinding{second, 6379}));
    }

    void backend_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("backend");
        for (const char* n : {"com.docker.backend", "com.docker.vpnkit", "vpnkit", "OrbStack Helper",
                              "docker-proxy", "dockerd", "rootlesskit"})
            QTest::newRow(n) << n << true;
        QTest::newRow("cut short") << "com.docker.back" << true;
        QTest::newRow("cut short vpnkit") << "com.docker.vpnk" << true;
        QTest::newRow("OrbStack cut to ten") << "OrbStack H" << true;
        QTest::newRow("docker-pr (nine)") << "docker-pr" << true;
        QTest::newRow("eight characters") << "com.dock" << false;
        QTest::newRow("longer than vpnkit") << "vpnkitd" << false;
        QTest::newRow("Docker") << "Docker" << false;
        QTest::newRow("lower-case OrbStack") << "orbstack helper" << false;
        QTest::newRow("docker client") << "docker" << false;
    }
    void backend() {
        QFETCH(QString, name);
        QFETCH(bool, backend);
        QCOMPARE(isDockerBackend(name), backend);
    }
};

QTEST_GUILESS_MAIN(TestContainerListing)
#include "tst_containerlisting.moc"
