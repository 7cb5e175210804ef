/*
 * Pins down the functions that name a service from plain values, with no socket or process
 * involved. classifyService takes a port, a process name, a bind address and perhaps a container
 * port, and gives a kind and, where there is one, an address to open. The host in that address
 * follows the rules tested for urlHost. The expected results are written out as literals, so a
 * change to the order, spelling or ports of the kinds has to be made here as well.
 */
#include "services/ServiceClassifier.h"

#include <QTest>

using OptPort = std::optional<quint16>;
Q_DECLARE_METATYPE(OptPort)
Q_DECLARE_METATYPE(ServiceKind)

class TestServiceClassifier : public QObject {
    Q_OBJECT
private slots:
    void kindsKeepTheirOrderAndRawValues() {
        const auto& all = ServiceKinds::allCases();
        // The count and the joined list fix both the members and their order, so a new kind needs
        // both changed. The loop also takes each kind to its raw value and back.
        QCOMPARE(all.size(), 21);
        QStringList raws;
        for (auto kind : all) {
            raws << ServiceKinds::rawValue(kind);
            QCOMPARE(ServiceKinds::fromRawValue(ServiceKinds::rawValue(kind)), std::optional(kind));
        }
        QCOMPARE(raws.join(' '), QString("http https ftp ssh postgres mysql redis mongo mssql elasticsearch "
                                         "memcached rabbitmq kafka vnc smb afp tcp udp dns mdns quic"));
        // Raw values are matched exactly, case included, and an unknown one gives an empty
        // optional, not a default kind.
        QVERIFY(!ServiceKinds::fromRawValue(u"HTTP"));
        QVERIFY(!ServiceKinds::fromRawValue(u"web"));
        QCOMPARE(ServiceKinds::label(ServiceKind::mssql), QString("SQL Server"));
        QCOMPARE(ServiceKinds::label(ServiceKind::mongo), QString("MongoDB"));
        QCOMPARE(ServiceKinds::symbolName(ServiceKind::smb),
                 QString("externaldrive.connected.to.line.below"));
        QVERIFY(ServiceKinds::tint(ServiceKind::tcp) == NamedColor::gray);
    }

    // UDP ports name a kind of their own only where the number is the service's: DNS, mDNS, HTTP/3.
    void udpKindsByPort_data() {
        QTest::addColumn<int>("port");
        QTest::addColumn<QString>("kind");
        QTest::newRow("53") << 53 << "dns";
        QTest::newRow("5353") << 5353 << "mdns";
        // The same number means something else over TCP, where classify expects https for 443 and
        // 8443. Likewise 5432 is postgres there but plain udp here.
        QTest::newRow("443") << 443 << "quic";
        QTest::newRow("8443") << 8443 << "quic";
        QTest::newRow("a game server's") << 27015 << "udp";
        QTest::newRow("5432 is no database over UDP") << 5432 << "udp";
    }
    void udpKindsByPort() {
        QFETCH(int, port);
        QFETCH(QString, kind);
        QCOMPARE(ServiceKinds::rawValue(udpKind(quint16(port))), kind);
    }

    void serviceInfoEqualityAndHash() {
        const ServiceInfo a{ServiceKind::http, QUrl("http://localhost:3000")};
        const ServiceInfo b{ServiceKind::http, QUrl("http://localhost:3000")};
        const ServiceInfo noUrl{ServiceKind::http, std::nullopt};
        QCOMPARE(a, b);
        // Equal values must hash alike, or a hash container could hold both. Different hashes for
        // unequal values are not asked for, since collisions are allowed.
        QCOMPARE(qHash(a), qHash(b));
        QVERIFY(a != noUrl);
        QVERIFY(!(noUrl == ServiceInfo{ServiceKind::tcp, std::nullopt}));
    }

    void urlHost_data() {
        QTest::addColumn<QString>("bind");
        QTest::addColumn<QString>("host");
        for (const char* local : {"*", "", "127.0.0.1", "::1", "0.0.0.0", "::", "localhost"})
            QTest::newRow(local[0] ? local : "empty") << local << "localhost";
        QTest::newRow("LAN IPv4") << "192.168.1.20"
                                  << "192.168.1.20";
        QTest::newRow("IPv6") << "fe80::1"
                              << "[fe80::1]";
        QTest::newRow("other loopback stays") << "127.0.0.2"
                                              << "127.0.0.2";
        // The brackets keep the address's colons apart from the one before a port, and the
        // interface name stays inside them. An IPv4 address followed by an interface is turned
        // down.
        QTest::newRow("IPv6 with its interface") << "fe80::1%eth0"
                                                 << "[fe80::1%eth0]";
        QTest::newRow("IPv4 names no interface") << "192.168.1.20%eth0"
                                                 << "";
        // Not an address: no host at all, rather than one that changes what the address points at.
        QTest::newRow("a slash") << "/"
                                 << "";
        QTest::newRow("a host name") << "example.com"
                                     << "";
        QTest::newRow("a path and user") << "a@b/c"
                                         << "";
    }
    void urlHost() {
        QFETCH(QString, bind);
        QFETCH(QString, host);
        // The leading :: reaches the free function, which this slot's name would otherwise hide.
        QCOMPARE(::urlHost(bind), host);
    }

    void commonWebPortsAreTheThreeRanges() {
        const auto& ports = commonWebPorts();
        // Three ranges of 11 ports each, both ends included: 3000 to 3010, 8000 to 8010 and 8080
        // to 8090. Each end is tested with its neighbour just outside, which catches a range one
        // too short or too long.
        QCOMPARE(ports.size(), 33);
        for (quint16 p : {3000, 3010, 8000, 8010, 8080, 8090})
            QVERIFY(ports.contains(p));
        for (quint16 p : {2999, 3011, 7999, 8011, 8079, 8091})
            QVERIFY(!ports.contains(p));
    }

    void classify_data() {
        QTest::addColumn<quint16>("port");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("bind");
        QTest::addColumn<OptPort>("containerPort");
        QTest::addColumn<ServiceKind>("kind");
        QTest::addColumn<QString>("url"); // empty: no address

        const OptPort none;
        // The return type is spelled out because a lambda would otherwise return by value, while
        // << has to fill the row that Qt Test keeps.
        auto row = [](const char* n) -> QTestData& { return QTest::newRow(n); };
        row("unknown name on a web port") << quint16(3005) << "myapp"
                                          << "*" << none << ServiceKind::http << "http://localhost:3005";
        row("unknown name elsewhere") << quint16(8091) << "myapp"
                                      << "*" << none << ServiceKind::tcp << "";
        // The port gives the kind, but there is no address to open: a known kind does not imply a
        // URL.
        row("mssql port, no address") << quint16(1433) << "x"
                                      << "*" << none << ServiceKind::mssql << "";
        row("kafka port, no address") << quint16(9092) << "x"
                                      << "*" << none << ServiceKind::kafka << "";
        row("memcached port, no address") << quint16(11211) << "x"
                                          << "*" << none << ServiceKind::memcached << "";
        // 6379 is the usual redis port, but the name is asked first and matches without regard to
        // case. The address keeps the real port.
        row("name beats port for a process")
            << quint16(6379) << "Postgres"
            << "127.0.0.1" << none << ServiceKind::postgres << "postgresql://localhost:6379";
        // An address omits 22 for ssh but writes 2222. The rows for vnc, smb, afp and ftp omit
        // their usual ports in the same way, while https writes even 443.
        row("sshd on 22 leaves the port out") << quint16(22) << "sshd"
                                              << "*" << none << ServiceKind::ssh << "ssh://localhost";
        row("sshd on 2222") << quint16(2222) << "sshd"
                            << "*" << none << ServiceKind::ssh << "ssh://localhost:2222";
        // Containing sshd is not enough for a match by name. The port then decides: 2222 says
        // nothing, while 22 in the next row gives ssh.
        row("my-sshd is not ssh by name") << quint16(2222) << "my-sshd"
                                          << "*" << none << ServiceKind::tcp << "";
        row("my-sshd on 22 is ssh by port") << quint16(22) << "my-sshd"
                                            << "*" << none << ServiceKind::ssh << "ssh://localhost";
        row("https keeps its port") << quint16(443) << "x"
                                    << "*" << none << ServiceKind::https << "https://localhost:443";
        row("8443 is https") << quint16(8443) << "x"
                             << "*" << none << ServiceKind::https << "https://localhost:8443";
        row("vnc on 5900") << quint16(5900) << "x"
                           << "*" << none << ServiceKind::vnc << "vnc://localhost";
        row("5901 is plain tcp") << quint16(5901) << "x"
                                 << "*" << none << ServiceKind::tcp << "";
        row("smb on 445") << quint16(445) << "x"
                          << "*" << none << ServiceKind::smb << "smb://localhost";
        row("afp on 548") << quint16(548) << "x"
                          << "*" << none << ServiceKind::afp << "afp://localhost";
        row("ftp on 21") << quint16(21) << "x"
                         << "*" << none << ServiceKind::ftp << "ftp://localhost";
        row("vsftpd by name on 2121") << quint16(2121) << "vsftpd"
                                      << "*" << none << ServiceKind::ftp << "ftp://localhost:2121";
        row("mariadb by name") << quint16(3307) << "mariadbd"
                               << "*" << none << ServiceKind::mysql << "mysql://localhost:3307";
        row("mongod by name") << quint16(27018) << "mongod"
                              << "*" << none << ServiceKind::mongo << "mongodb://localhost:27018";
        row("opensearch is elasticsearch over http")
            << quint16(9201) << "opensearch"
            << "*" << none << ServiceKind::elasticsearch << "http://localhost:9201";
        row("rabbitmq by name") << quint16(5673) << "rabbitmq-server"
                                << "*" << none << ServiceKind::rabbitmq << "amqp://localhost:5673";
        row("LAN address stays") << quint16(5432) << "x"
                                 << "192.168.1.20" << none << ServiceKind::postgres
                                 << "postgresql://192.168.1.20:5432";
        row("IPv6 host in brackets") << quint16(8080) << "x"
                                     << "fe80::1" << none << ServiceKind::http << "http://[fe80::1]:8080";
        // The port still decides the kind, though no URL comes out for a host with an interface
        // name. Code using the result must expect a web kind with an empty url.
        row("unparsable address keeps the kind") << quint16(8080) << "x"
                                                 << "fe80::1%lo0" << none << ServiceKind::http << "";
        // A container port is looked up first, and the host port goes into the address: 5432 gives
        // postgres, and 5433 is where it is reached.
        row("container port beats the name")
            << quint16(5433) << "mydb"
            << "*" << OptPort(5432) << ServiceKind::postgres << "postgresql://localhost:5433";
        row("container port beats a database name")
            << quint16(6380) << "cache"
            << "*" << OptPort(6379) << ServiceKind::redis << "redis://localhost:6380";
        row("container ssh on host 2222") << quint16(2222) << "box"
                                          << "*" << OptPort(22) << ServiceKind::ssh << "ssh://localhost:2222";
        // Whether the port is left out goes by the host side: 22 is dropped here, while the row
        // above, with 22 inside and 2222 outside, keeps it.
        row("container ssh on host 22") << quint16(22) << "box"
                                        << "*" << OptPort(22) << ServiceKind::ssh << "ssh://localhost";
        row("container web port, host port in address")
            << quint16(8001) << "mailpit"
            << "127.0.0.1" << OptPort(8080) << ServiceKind::http << "http://localhost:8001";
        row("8025 is left to the probe") << quint16(8025) << "mailpit"
                                         << "127.0.0.1" << OptPort(8025) << ServiceKind::tcp << "";
        row("container falls back to its name")
            << quint16(7000) << "redis-cache"
            << "*" << OptPort(7001) << ServiceKind::redis << "redis://localhost:7000";
        // Host port 5432 would give postgres for a plain process, but for a container it is not
        // consulted. Neither 80 nor the name web settles the kind, so tcp remains.
        row("container host port is not the key") << quint16(5432) << "web"
                                                  << "*" << OptPort(80) << ServiceKind::tcp << "";
        // Addresses are built from scheme, host and port; a bind address that is no address gives none.
        row("bind address a slash") << quint16(3002) << "node"
                                    << "/" << OptPort() << ServiceKind::http << "";
        row("bind address a host name") << quint16(3002) << "node"
                                        << "evil.example" << OptPort() << ServiceKind::http << "";
        row("IPv6 bind in brackets") << quint16(3002) << "node"
                                     << "fe80::2" << OptPort() << ServiceKind::http
                                     << "http://[fe80::2]:3002";
        // Port 0 is written like any other value and must not be read as a missing port.
        row("port 0 is written") << quint16(0) << "postgres"
                                 << "127.0.0.1" << OptPort() << ServiceKind::postgres
                                 << "postgresql://localhost:0";
    }
    void classify() {
        QFETCH(quint16, port);
        QFETCH(QString, name);
        QFETCH(QString, bind);
        QFETCH(OptPort, containerPort);
        QFETCH(ServiceKind, kind);
        QFETCH(QString, url);
        const ServiceInfo info = classifyService(port, name, bind, containerPort);
        QCOMPARE(ServiceKinds::rawValue(info.kind), ServiceKinds::rawValue(kind));
        // A missing URL is turned into an empty string, to match the empty column of rows that
        // expect no address.
        QCOMPARE(info.url ? info.url->toString() : QString(), url);
    }

    void httpServiceUsesTheBindHost() {
        // The kind is http whatever the port: 4321 lies in none of the web ranges. The host is
        // mapped as in urlHost, so :: turns into localhost while a LAN address stays.
        QCOMPARE(httpService(4321, "::").url->toString(), QString("http://localhost:4321"));
        QCOMPARE(httpService(4321, "10.0.0.2").url->toString(), QString("http://10.0.0.2:4321"));
        QCOMPARE(httpService(4321, "*").kind, ServiceKind::http);
    }
};

QTEST_GUILESS_MAIN(TestServiceClassifier)
#include "tst_serviceclassifier.moc"
