/*
 * Checks that netstat text becomes a merged, sorted list of listening TCP ports, and that a scan
 * of the real machine finds a port opened here. The table rows feed fixed output to the parser in
 * both layouts, with lookups that know nothing, so the expected entries depend on the text alone.
 * A separate test supplies counting lookups to check how names and users are filled in. The last
 * two tests run the asynchronous scan, first with a program path that does not exist and then with
 * the system's own netstat.
 */
#include "discovery/SystemPortScanner.h"

#include <QCoreApplication>
#include <QTcpServer>
#include <QTest>

using Ports = QList<ListeningPort>;
Q_DECLARE_METATYPE(NetstatLayout)

namespace {
constexpr auto v4 = IPVersions(IPVersion::v4);
constexpr auto v6 = IPVersions(IPVersion::v6);
constexpr auto both = IPVersion::v4 | IPVersion::v6;
} // namespace

class TestSystemPortScanner : public QObject {
    Q_OBJECT
private slots:
    void parse_data() {
        QTest::addColumn<NetstatLayout>("layout");
        QTest::addColumn<QString>("output");
        QTest::addColumn<Ports>("expected");

        const QString bsdHeader = "Active Internet connections (including servers)\n"
                                  "Proto Recv-Q Send-Q  Local Address  Foreign Address  (state)  rhiwat "
                                  "shiwat  pid   epid  state  options\n";
        QTest::newRow("bsd: one process on both families")
            << NetstatLayout::bsd
            << bsdHeader + "tcp4 0 0 127.0.0.1.5432 *.* LISTEN 0 0 131072 131072 postgres:812 0 0x0100 0x6\n"
                           "tcp6 0 0 ::1.5432 *.* LISTEN 0 0 131072 131072 postgres:812 0 0x0100 0x6\n"
            << Ports{{812, "postgres", "?", 5432, "127.0.0.1", both}};
        // A single tcp46 line already counts for both families. The process name may hold spaces,
        // so it cannot be read as one blank-separated column.
        QTest::newRow("bsd: tcp46 and a name with spaces")
            << NetstatLayout::bsd << "tcp46 0 0 *.7000 *.* LISTEN 0 0 131072 131072 Dev Server:431 0 0x0100\n"
            << Ports{{431, "Dev Server", "?", 7000, "*", both}};
        // Five lines, each dropped for its own reason: not in LISTEN state, no name:pid field, an
        // address without a port, a port that is not a number, and a protocol other than TCP.
        QTest::newRow("bsd: skipped lines")
            << NetstatLayout::bsd
            << "tcp4 0 0 127.0.0.1.5432 127.0.0.1.50412 ESTABLISHED 0 0 1 1 postgres:812 0\n"
               "tcp4 0 0 127.0.0.1.5432 *.* LISTEN 0 0 131072 131072 0x0100 0x0\n"
               "tcp4 0 0 localhost *.* LISTEN 0 0 131072 131072 x:1 0\n"
               "tcp4 0 0 127.0.0.1.http *.* LISTEN 0 0 131072 131072 x:1 0\n"
               "udp4 0 0 *.53 *.* LISTEN 0 0 131072 131072 x:1 0\n"
            << Ports{};

        const QString linuxHeader = "Active Internet connections (only servers)\n"
                                    "Proto Recv-Q Send-Q Local Address           Foreign Address         "
                                    "State       PID/Program name\n";
        QTest::newRow("linux: both families and a wildcard")
            << NetstatLayout::linux
            << linuxHeader + "tcp        0      0 127.0.0.1:5432          0.0.0.0:*               LISTEN     "
                             " 812/postgres\n"
                             "tcp6       0      0 ::1:5432                :::*                    LISTEN     "
                             " 812/postgres\n"
                             "tcp        0      0 0.0.0.0:22              0.0.0.0:*               LISTEN     "
                             " 412/sshd: /usr/sbin\n"
                             "tcp6       0      0 :::8080                 :::*                    LISTEN     "
                             " 9/Dev Server\n"
            << Ports{{412, "sshd: /usr/sbin", "?", 22, "*", v4},
                     {812, "postgres", "?", 5432, "127.0.0.1", both},
                     {9, "Dev Server", "?", 8080, "*", v6}};
        // netstat prints "-" when it may not see the owner; without a pid there is no entry.
        QTest::newRow("linux: process not visible")
            << NetstatLayout::linux << "tcp 0 0 0.0.0.0:111 0.0.0.0:* LISTEN -\n"
            << Ports{};
        QTest::newRow("linux: output without the process column")
            << NetstatLayout::linux << linuxHeader + "tcp 0 0 0.0.0.0:111 0.0.0.0:* LISTEN\n"
            << Ports{};
    }
    void parse() {
        QFETCH(NetstatLayout, layout);
        QFETCH(QString, output);
        QFETCH(Ports, expected);
        // An empty answer keeps the name from netstat's text and leaves the user as "?".
        auto nothing = [](qint32) { return std::optional<QString>(); };
        QCOMPARE(parseNetstatOutput(output, nothing, nothing, layout), expected);
    }

    void lookupsReplaceNamesOncePerKey() {
        int nameLookups = 0;
        auto nameOf = [&](qint32 pid) -> std::optional<QString> {
            ++nameLookups;
            return pid == 812 ? std::optional<QString>("postgres-15") : std::nullopt;
        };
        auto userOf = [](qint32 pid) -> std::optional<QString> {
            return pid == 812 ? std::optional<QString>("dev") : std::nullopt;
        };
        // The layout argument is left out here, so its default has to read the pid/name form.
        const auto ports = parseNetstatOutput(u"tcp 0 0 127.0.0.1:5432 0.0.0.0:* LISTEN 812/postgres\n"
                                              "tcp6 0 0 ::1:5432 :::* LISTEN 812/postgres\n"
                                              "tcp 0 0 127.0.0.1:6379 0.0.0.0:* LISTEN 77/redis-server\n",
                                              nameOf, userOf);
        // Three lines hold two distinct listeners, so two lookups are expected: the IPv6 line of
        // 812 must not ask again.
        QCOMPARE(nameLookups, 2);
        QCOMPARE(ports, (Ports{{812, "postgres-15", "dev", 5432, "127.0.0.1", both},
                               {77, "redis-server", "?", 6379, "127.0.0.1", v4}}));
    }

    void missingNetstatGivesNothing() {
        // A program that cannot be started must end in an empty list, not in a wait without end.
        QVERIFY(QCoro::waitFor(scanSystemListeningPorts("/nonexistent/netstat")).isEmpty());
    }

    void realNetstatFindsOurListener() {
        QTcpServer server;
        // No port is given, so the system picks a free one. The server has to stay alive until the
        // scan is over, or there is nothing to find.
        QVERIFY(server.listen(QHostAddress::LocalHost));
        const auto ports = QCoro::waitFor(scanSystemListeningPorts());
        const qint32 pid = qint32(QCoreApplication::applicationPid());
        const auto it = std::find_if(ports.begin(), ports.end(), [&](const ListeningPort& p) {
            return p.pid == pid && p.port == server.serverPort();
        });
        // A missing entry counts as a failure only for root; for other users the test is skipped.
        if (it == ports.end() && ::geteuid() != 0)
            QSKIP("netstat shows other processes only with root rights");
        QVERIFY(it != ports.end());
        QCOMPARE(it->bindAddress, QString("127.0.0.1"));
        QCOMPARE(it->processName, QFileInfo(QCoreApplication::applicationFilePath()).fileName());
        QVERIFY(it->user != "?");
        // Checks the order of the whole real list, not just of our entry.
        QVERIFY(std::is_sorted(ports.begin(), ports.end(), portOrder));
    }
};

// Creates a QCoreApplication without a GUI; QCoro::waitFor needs it to run an event loop.
QTEST_GUILESS_MAIN(TestSystemPortScanner)
#include "tst_systemportscanner.moc"
