/*
 * Checks how text and JSON container listings become DockerContainer values, and how those feed a
 * lookup from host port to container. Qt Test calls each private slot as a test, and one with a
 * matching _data slot runs once for each row that slot adds. The names and types given to
 * addColumn must match the QFETCH lines of the test. The Podman and engine API tests compare
 * through described(), which flattens a container to one readable line, while the others compare
 * parsed values directly. The class holds no fields, so no test relies on what another left
 * behind.
 */
#include "docker/ContainerListing.h"

#include <QFile>
#include <QTest>

using Mappings = QList<DockerPortMapping>;

namespace {
// "name project/service host>inside[/udp][@address],…", one line a container.
QStringList described(const QList<DockerContainer>& containers) {
    QStringList lines;
    for (const DockerContainer& c : containers) {
        QStringList ports;
        for (const DockerPortMapping& p : c.ports)
            ports << QString("%1>%2%3%4")
                         .arg(p.hostPort)
                         .arg(p.containerPort)
                         .arg(p.udp ? "/udp" : "")
                         .arg(p.hostAddress == u"*" ? QString() : u'@' + p.hostAddress);
        // Passing the strings to a single arg() call replaces them in one pass, so a percent sign
        // in a name can't be taken for a later placeholder. A container without ports leaves a
        // trailing space, which expected lines such as "quiet -/- " must keep.
        lines << QString("%1 %2/%3 %4")
                     .arg(c.name, c.project.value_or("-"), c.service.value_or("-"), ports.join(u','));
    }
    return lines;
}
} // namespace
using Ports = std::optional<QList<quint16>>;
// Makes the optional list usable as a test data column. The macro specialises a Qt template, so it
// has to stay outside the unnamed namespace above.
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
        // An empty Ports() means the text was rejected, which differs from an optional holding an
        // empty list.
        QTest::newRow("falling range") << "8002-8000" << Ports();
        // Port 0 is accepted at this level, although the Podman listing rows expect a host port of
        // 0 to be dropped.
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
        QTest::newRow("different container port")
            << "127.0.0.1:5433->5432/tcp" << Mappings{{5433, 5432, "127.0.0.1"}};
        QTest::newRow("bracketed IPv6") << "[::]:8080->80/tcp" << Mappings{{8080, 80}};
        QTest::newRow("IPv6 loopback") << "[::1]:8080->80/tcp" << Mappings{{8080, 80, "[::1]"}};
        QTest::newRow("unpublished") << "5432/tcp" << Mappings{};
        QTest::newRow("udp") << "0.0.0.0:53->53/udp" << Mappings{{53, 53, "*", true}};
        QTest::newRow("tcp and udp of one number")
            << "127.0.0.1:53->53/tcp, 127.0.0.1:53->53/udp, [::1]:53->53/udp"
            << Mappings{{53, 53, "127.0.0.1"}, {53, 53, "127.0.0.1", true}};
        // Host and container ranges must be equally long. Two host ports against one container
        // port can't be paired, so the whole entry is dropped.
        QTest::newRow("two host ports, one container port") << "0.0.0.0:8000-8001->8000/tcp" << Mappings{};
        QTest::newRow("falling range") << "0.0.0.0:8002-8000->80-82/tcp" << Mappings{};
        QTest::newRow("no host address") << "5000->5000/tcp" << Mappings{};
        // Only the clashing port of a range is lost. The second entry pairs 9000 with 1 and 9001
        // with 2; 9000 is already taken, so just 9001>2 is added.
        QTest::newRow("duplicate host port keeps the first")
            << "0.0.0.0:9000->9000/tcp, 0.0.0.0:9000-9001->1-2/tcp" << Mappings{{9000, 9000}, {9001, 2}};
        // Blanks around entries and empty entries between commas are skipped, and the unpublished
        // 5/tcp yields no mapping without stopping the rest.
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
        // Covers the edges of the comma-separated form: the split is at the first '=', so url
        // keeps "a=b"; a repeated key takes its last value; pieces without '=' are ignored. The
        // second literal takes on the u prefix of the first when they are joined.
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
        // One JSON object a line. The newlines sit in ordinary literals because \n inside a raw
        // string would stay a backslash and an n. Five lines must be skipped without ending the
        // parse: plain text, a missing ID, a numeric ID, an array and a blank line.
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
        // The extra parentheses keep the commas inside the braces from being read as separate
        // macro arguments.
        QCOMPARE(containers[0],
                 (DockerContainer{"8c1e0d5b7a9f", "shop-postgres-1", "shop", "postgres", {{5433, 5432}}}));
        QCOMPARE(containers[1],
                 (DockerContainer{"3f9c2a7d41b0", "mailpit", std::nullopt, std::nullopt, {{8025, 8025}}}));
        // Labels and Ports of the wrong type count as absent, so the container survives with no
        // project, service or mappings.
        QCOMPARE(containers[2], (DockerContainer{"abc", "bare", std::nullopt, std::nullopt, {}}));
    }

    // Podman's JSON array, as `podman ps --format json` prints it (Podman 4 and 5; Podman 2's port keys).
    void podmanListing_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QStringList>("containers"); // "name project/service host>inside,…"
        // Each container exercises one variation: an empty host_ip means the wildcard, the project
        // may come from the io.podman label instead, and "tcp,udp" in one entry gives two mappings
        // for the same pair of ports.
        const QByteArray compose = R"([
 {"Id":"a1","Names":["shop_db_1"],"Labels":{"com.docker.compose.project":"shop","com.docker.compose.service":"db"},
  "Ports":[{"host_ip":"","container_port":5432,"host_port":5433,"range":1,"protocol":"tcp"}]},
 {"Id":"b2","Names":["shop_redis_1"],"Labels":{"io.podman.compose.project":"shop","com.docker.compose.service":"redis"},
  "Ports":[{"host_ip":"127.0.0.1","container_port":6379,"host_port":6379,"range":1,"protocol":"tcp"}]},
 {"Id":"c3","Names":["shop_web_1"],"Labels":{"com.docker.compose.project":"shop","com.docker.compose.service":"web"},
  "Ports":[{"host_ip":"","container_port":80,"host_port":8080,"range":1,"protocol":"tcp,udp"}]}
])";
        QTest::newRow("a compose project of three")
            << compose
            << QStringList{"shop_db_1 shop/db 5433>5432", "shop_redis_1 shop/redis 6379>6379@127.0.0.1",
                           "shop_web_1 shop/web 8080>80,8080>80/udp"};
        // The range field counts ports upward from both starts, so 9000 and 7000 with range 3 end
        // at 9002>7002. The JSON is wrapped in QByteArray because a bare literal would be stored
        // as a QString and not fit the column.
        QTest::newRow("a port range")
            << QByteArray(
                   R"([{"Id":"r","Names":["ranges"],"Ports":[{"container_port":7000,"host_port":9000,"range":3,"protocol":"tcp"}]}])")
            << QStringList{"ranges -/- 9000>7000,9001>7001,9002>7002"};
        QTest::newRow("IPv4 and IPv6 of one port")
            << QByteArray(
                   R"([{"Id":"d","Names":["dual"],"Ports":[{"host_ip":"0.0.0.0","container_port":80,"host_port":8081,"range":1,"protocol":"tcp"},{"host_ip":"::","container_port":80,"host_port":8081,"range":1,"protocol":"tcp"}]}])")
            << QStringList{"dual -/- 8081>80"};
        QTest::newRow("no published ports")
            << QByteArray(
                   R"([{"Id":"n","Names":["quiet"],"Ports":null,"Labels":null},{"Id":"m","Names":["empty"],"Ports":[]}])")
            << QStringList{"quiet -/- ", "empty -/- "};
        // The first three objects lack a usable id or name and vanish. The fourth shows that "ID"
        // and a plain string name also work and that a numeric project label is ignored. Of its
        // ports, a text number, host port 0 and the range running from 65535 to 65536 are dropped,
        // while a missing range means one port and a missing protocol means TCP.
        QTest::newRow("odd and missing fields")
            << QByteArray(R"([{"Names":["no-id"]},{"Id":"x","Names":[]},{"Id":7,"Names":["numeric-id"]},
                {"ID":"y","Names":"plain-name","Labels":{"com.docker.compose.project":3},
                 "Ports":[{"container_port":"80","host_port":8082,"protocol":"tcp"},{"container_port":53,"host_port":5353,"protocol":"udp"},
                          {"container_port":80,"host_port":0,"protocol":"tcp"},{"container_port":80,"host_port":65535,"range":2,"protocol":"tcp"},
                          {"container_port":81,"host_port":8083},"junk"]}])")
            << QStringList{"plain-name -/- 5353>53/udp,8083>81"};
        QTest::newRow("Podman 2's port keys")
            << QByteArray(
                   R"([{"Id":"o","Names":["old"],"Ports":[{"hostPort":8084,"containerPort":80,"protocol":"tcp","hostIP":""}]}])")
            << QStringList{"old -/- 8084>80"};
        // As Podman 4.3.1 (Debian 12) printed it for `podman create -p 18181:80 -p
        // 127.0.0.1:18190-18191:90-91 -p [::1]:18182:80` with compose labels, every field kept.
        QFile captured(PODMAN_LISTING);
        // A failed QVERIFY returns from this function at once, so the rows below would not be
        // added if the capture can't be opened.
        QVERIFY(captured.open(QIODevice::ReadOnly));
        QTest::newRow("captured from Podman 4.3.1")
            << captured.readAll()
            << QStringList{"tw_web_1 tw/web 18181>80,18190>90@127.0.0.1,18191>91@127.0.0.1,18182>80@[::1]"};
        // Truncated JSON gives no containers at all, not the ones that were complete before the
        // cut.
        QTest::newRow("a half-written array") << compose.left(compose.size() / 2) << QStringList{};
        QTest::newRow("docker's JSON lines")
            << QByteArray(R"({"ID":"a","Names":"x","Ports":""})") << QStringList{};
    }
    void podmanListing() {
        QFETCH(QByteArray, json);
        QFETCH(QStringList, containers);
        const QList<DockerContainer> read = parsePodmanContainers(QString::fromUtf8(json));
        QCOMPARE(described(read), containers);
        // Container equality is not used here, so the engine has to be checked separately. Rows
        // that expect no containers pass this loop without a check.
        for (const DockerContainer& c : read)
            QCOMPARE(c.engine, ContainerEngine::podman);
    }

    // The engine API's listing, recorded from Docker 20.10 (Debian 12's docker.io: `docker run -p
    // 127.0.0.1:18380:80` and a compose-labelled `-p 18381:80 -p 127.0.0.1:18382:53/udp`) and from
    // Podman 4.3.1's compatible API (`podman create -p 127.0.0.1:18480:80 -p 18481:81/udp -p
    // [::1]:18482:80`), every field kept.
    void apiListing_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QStringList>("containers"); // as in podmanListing
        // A row fills either the file path or the inline JSON and leaves the other empty.
        QTest::newRow("Docker 20.10")
            << DOCKER_API_LISTING << QByteArray()
            << QStringList{"web2 demo/api 18382>53/udp@127.0.0.1,18381>80", "web1 -/- 18380>80@127.0.0.1"};
        QTest::newRow("Podman 4.3.1")
            << PODMAN_API_LISTING << QByteArray()
            << QStringList{"pweb demo/web 18480>80@127.0.0.1,18481>81/udp,18482>80@[::1]"};
        // The API puts a slash before the name, and the parser strips it. An entry with no
        // PublicPort is merely exposed and yields no mapping.
        QTest::newRow("exposed, not published")
            << QString()
            << QByteArray(R"([{"Id":"e","Names":["/x"],"Ports":[{"PrivatePort":80,"Type":"tcp"}]}])")
            << QStringList{"x -/- "};
        // An empty id, an empty name list and a bare string each drop the element. In the last
        // container, port 70000 is out of range, sctp is not a handled protocol and "1" is text,
        // which leaves only 5>4.
        QTest::newRow("odd fields") << QString()
                                    << QByteArray(
                                           R"([{"Id":"","Names":["/no-id"]},{"Id":"n","Names":[]},"junk",
                {"Id":"k","Names":["/k"],"Labels":{"com.docker.compose.project":7},
                 "Ports":[{"PrivatePort":1,"PublicPort":70000,"Type":"tcp"},{"PrivatePort":1,"PublicPort":2,"Type":"sctp"},
                          {"PrivatePort":"1","PublicPort":3,"Type":"tcp"},{"PrivatePort":4,"PublicPort":5,"Type":"tcp"}]}])")
                                    << QStringList{"k -/- 5>4"};
        // An answer that is not an array must be told apart from an empty listing. "no list" marks
        // such rows and can't clash with real output, since described() puts a slash in every
        // line.
        QTest::newRow("an error object")
            << QString() << QByteArray(R"({"message":"client version too old"})") << QStringList{"no list"};
        QTest::newRow("cut short") << QString() << QByteArray(R"([{"Id":"a","Names":["/a"])")
                                   << QStringList{"no list"};
    }
    void apiListing() {
        QFETCH(QString, file);
        QFETCH(QByteArray, json);
        QFETCH(QStringList, containers);
        if (!file.isEmpty()) {
            QFile recorded(file);
            QVERIFY(recorded.open(QIODevice::ReadOnly));
            json = recorded.readAll();
        }
        // Docker and this socket path are passed for all rows, Podman's recording included; the
        // loop below checks that the path reaches each container.
        const auto listed = parseAPIContainers(json, ContainerEngine::docker, "/run/docker.sock");
        if (containers == QStringList{"no list"}) {
            QVERIFY(!listed);
            return;
        }
        // Has to come before the dereference below, as a failed check returns from the test.
        QVERIFY(listed);
        QCOMPARE(described(*listed), containers);
        for (const DockerContainer& c : *listed)
            QCOMPARE(c.endpoint, QString("/run/docker.sock"));
    }

    // Containers are taken in list order and the first to publish a host port and protocol keeps
    // it. Both publish 8080 over TCP, so it stays with the first container; with 5432, 6379 and
    // 8080 over UDP that makes four keys.
    void bindingMapKeepsTheFirstPublisher() {
        const DockerContainer first{"1", "first", {}, {}, {{8080, 80}, {5432, 5432}}};
        const DockerContainer second{
            "2", "second", {}, {}, {{8080, 8080}, {6379, 6379}, {8080, 53, "*", true}}};
        const auto map = bindingMap({first, second});
        QCOMPARE(map.size(), 4);
        QCOMPARE(map.value(8080), (DockerBinding{first, 80}));
        QCOMPARE(map.value(6379), (DockerBinding{second, 6379}));
        // The same number over UDP is another port.
        QCOMPARE(map.value({8080, true}), (DockerBinding{second, 53}));
    }

    void backend_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("backend");
        for (const char* n :
             {"com.docker.backend", "vpnkit", "docker-proxy", "dockerd", "rootlesskit", "conmon",
              "rootlessport", "rootlessport-ch", "slirp4netns", "pasta", "pasta.avx2"})
            QTest::newRow(n) << n << true;
        QTest::newRow("podman client") << "podman" << false;
        QTest::newRow("pasta cut") << "past" << false;
        // Linux keeps only 15 characters of a process name, and this is com.docker.backend cut to
        // that length. The rows below set the limit: a shortened name counts from nine characters
        // on, so "docker-pr" matches and "com.dock" doesn't.
        QTest::newRow("cut short") << "com.docker.back" << true;
        QTest::newRow("docker-pr (nine)") << "docker-pr" << true;
        QTest::newRow("eight characters") << "com.dock" << false;
        QTest::newRow("longer than vpnkit") << "vpnkitd" << false;
        QTest::newRow("Docker") << "Docker" << false;
        // Although it begins both "dockerd" and "docker-proxy", six characters are too few to
        // count as a cut name.
        QTest::newRow("docker client") << "docker" << false;
    }
    void backend() {
        QFETCH(QString, name);
        QFETCH(bool, backend);
        QCOMPARE(isDockerBackend(name), backend);
    }
};

// Supplies a main() with a core application only, so no display is needed. The .moc include after
// it is required because the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(TestContainerListing)
#include "tst_containerlisting.moc"
