/*
 * Checks how lsof's output becomes a sorted list of listening ports, from a single address,
 * through the whole text, to the verdict on a finished run. These steps are tested with fixed
 * strings and made-up results, so they need no lsof. Random text then checks the properties that
 * hold for whatever input: the list is in order and no entry lacks an IP version. At the end the
 * real tool is run against sockets that this process holds open.
 */
#include "discovery/LsofScanner.h"

#include <QCoreApplication>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTest>

using Ports = QList<ListeningPort>;
// The meta type lets the optional serve as a column of test data, which QFETCH reads back by type.
// The macro has to stand outside any namespace.
Q_DECLARE_METATYPE(std::optional<LsofName>)

namespace {
using LsofRun = std::expected<Subprocess::Result, Subprocess::Failure>;

constexpr auto v4 = IPVersions(IPVersion::v4);
constexpr auto v6 = IPVersions(IPVersion::v6);
// One entry can carry both families, as flags joined by "or".
constexpr auto both = IPVersion::v4 | IPVersion::v6;

// Builds the result of a process that did start; a failure to start is the other side of LsofRun.
Subprocess::Result run(int status, QString out, QString err = {}, bool timedOut = false) {
    return {status, std::move(out), std::move(err), timedOut};
}
} // namespace

class TestLsofScanner : public QObject {
    Q_OBJECT
private slots:
    void idJoinsPidAndPort() {
        // The extra parentheses keep the commas inside the braces from being taken as separators
        // of the macro's arguments.
        QCOMPARE((ListeningPort{4321, "x", "u", 8080, "*", v4}).id(), QString("4321:8080"));
    }

    void parseName_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<std::optional<LsofName>>("expected");
        QTest::newRow("IPv4") << "127.0.0.1:5432"
                              << std::optional(LsofName{"127.0.0.1", 5432, IPVersion::v4});
        QTest::newRow("IPv6") << "[::1]:5432" << std::optional(LsofName{"::1", 5432, IPVersion::v6});
        // An asterisk without brackets says nothing about the family and counts as IPv4.
        QTest::newRow("wildcard") << "*:8080" << std::optional(LsofName{"*", 8080, IPVersion::v4});
        // The zone after the percent sign stays part of the address; only the brackets are
        // removed.
        QTest::newRow("scoped IPv6") << "[fe80::1%lo0]:631"
                                     << std::optional(LsofName{"fe80::1%lo0", 631, IPVersion::v6});
        // Brackets with nothing inside mean every address, so the result is "*", but the brackets
        // still mark it as IPv6.
        QTest::newRow("empty brackets") << "[]:80" << std::optional(LsofName{"*", 80, IPVersion::v6});
        QTest::newRow("no colon") << "localhost" << std::optional<LsofName>();
        // 65535 is the highest port, so this is the first number that must be refused.
        QTest::newRow("port too large") << "10.0.0.5:65536" << std::optional<LsofName>();
        QTest::newRow("port not a number") << "10.0.0.5:http" << std::optional<LsofName>();
        QTest::newRow("empty port") << "10.0.0.5:" << std::optional<LsofName>();
        QTest::newRow("signed port") << "10.0.0.5:-1" << std::optional<LsofName>();
    }
    void parseName() {
        QFETCH(QString, text);
        QFETCH(std::optional<LsofName>, expected);
        QCOMPARE(parseLsofName(text), expected);
    }

    // The first character of a line says what the rest is: p a pid, c a command, L a user, n an
    // address with port. A p line opens a process, and the lines after it belong to that process
    // until the next p.
    void parseOutput_data() {
        QTest::addColumn<QString>("output");
        QTest::addColumn<Ports>("expected");

        // Both addresses have pid 812 and port 5432, so they become one entry. It keeps the
        // address seen first and gathers both families.
        QTest::newRow("one process on both families")
            << "p812\ncpostgres\nLdev\nf7\nn127.0.0.1:5432\nTST=LISTEN\nf8\nn[::1]:5432\nTST=LISTEN\n"
            << Ports{{812, "postgres", "dev", 5432, "127.0.0.1", both}};
        QTest::newRow("wildcard twice stays v4 with the first bind")
            << "p9\ncnode\nLdev\nf3\nn*:8080\nf4\nn*:8080\n"
            << Ports{{9, "node", "dev", 8080, "*", v4}};
        // Here the IPv6 line comes first, so "::1" stays and the later IPv4 line adds just its
        // family.
        QTest::newRow("first line's bind address stays")
            << "p9\ncnode\nLdev\nf3\nn[::1]:80\nf4\nn127.0.0.1:80\n"
            << Ports{{9, "node", "dev", 80, "::1", both}};
        // Equal ports are ordered by pid, so pid 10 comes before 20 although lsof printed it
        // second.
        QTest::newRow("same port, two pids, ordered by pid")
            << "p20\ncb\nLu\nn*:80\np10\nca\nLu\nn*:80\n"
            << Ports{{10, "a", "u", 80, "*", v4}, {20, "b", "u", 80, "*", v4}};
        // Process 1 has two ports that end up on either side of process 2: 22, 443, 9000. The
        // order covers the whole list, not each process.
        QTest::newRow("ordered by port whatever lsof's order")
            << "p1\nca\nLu\nn*:9000\nn*:22\np2\ncb\nLv\nn*:443\n"
            << Ports{{1, "a", "u", 22, "*", v4}, {2, "b", "v", 443, "*", v4}, {1, "a", "u", 9000, "*", v4}};
        // An address with no process before it is kept, with pid 0 and empty names.
        QTest::newRow("name before any process line") << "n127.0.0.1:631\n"
                                                      << Ports{{0, "", "", 631, "127.0.0.1", v4}};
        // Process 2 sends no command or user; without the reset it would be shown as "old" and
        // "root".
        QTest::newRow("a new process resets command and user") << "p1\ncold\nLroot\np2\nn*:1\n"
                                                               << Ports{{2, "", "", 1, "*", v4}};
        QTest::newRow("unreadable pid counts as 0") << "pabc\ncx\nLu\nn*:7\n"
                                                    << Ports{{0, "x", "u", 7, "*", v4}};
        // "localhost" has no port and 99999 is too large. Neither stops the parsing, so the good
        // address after them is still found.
        QTest::newRow("bad names skipped, other tags ignored")
            << "p5\ncx\nLu\nnlocalhost\nn*:99999\nTST=LISTEN\nX\nn*:6\n\n\n"
            << Ports{{5, "x", "u", 6, "*", v4}};
        QTest::newRow("empty") << "" << Ports{};
    }
    void parseOutput() {
        QFETCH(QString, output);
        QFETCH(Ports, expected);
        QCOMPARE(parseLsofOutput(output), expected);
    }

    void garbageNeverCrashes() {
        // A failure names the input that caused it, so it can be run again as it was.
        auto* random = QRandomGenerator::global();
        // The letters are the tags and pieces the parser looks for, so the text often comes close
        // to valid output. Three of the 29 characters are newlines, which ends a line about every
        // ten characters.
        const QString alphabet = "pcLnfT0123456789:[]*.\n\n\nabc%-";
        for (int round = 0; round < 2000; ++round) {
            QString text;
            // Lengths run from 0 to 199, so empty text is among the inputs.
            const int length = random->bounded(200);
            for (int i = 0; i < length; ++i)
                text += alphabet[random->bounded(alphabet.size())];
            const Ports ports = parseLsofOutput(text);
            QVERIFY2(std::is_sorted(ports.begin(), ports.end(), portOrder), qPrintable(text));
            // An entry comes from an address, and an address has a family, so an empty set would
            // mean an entry made from nothing.
            for (const auto& p : ports)
                QVERIFY2(p.ipVersions != IPVersions(), qPrintable(text));
        }
    }

    void interpretRun_data() {
        using Run = LsofRun;
        using Failure = Subprocess::Failure;
        QTest::addColumn<Run>("result");
        QTest::addColumn<QString>("error");
        QTest::addColumn<int>("count");

        // An empty error in a row means that success is expected, and the count then gives the
        // number of ports.
        QTest::newRow("did not start") << Run(std::unexpected(Failure{Failure::Kind::launch, "No such file"}))
                                       << "lsof failed: could not be launched" << 0;
        QTest::newRow("printed too much")
            << Run(std::unexpected(Failure{Failure::Kind::outputTooLarge, "printed more than 16 MiB"}))
            << "lsof failed: printed more than 16 MiB" << 0;
        // The port printed before the time ran out is thrown away, because a list cut short would
        // look like a complete one.
        QTest::newRow("timed out") << Run(run(15, "p1\nn*:80\n", "", true)) << "lsof failed: timed out" << 0;
        // lsof also exits with status 1 when nothing matched, so silence with that status is an
        // empty list and not an error.
        QTest::newRow("nothing matched") << Run(run(1, "")) << QString() << 0;
        // The same status with a message and no ports is a failure, and the message is passed on
        // without its line end.
        QTest::newRow("warning and nothing else") << Run(run(1, "", "lsof: WARNING: can't stat() fuse\n"))
                                                  << "lsof failed: lsof: WARNING: can't stat() fuse" << 0;
        // A port that was found outweighs both the status and the warning.
        QTest::newRow("partial results with warnings")
            << Run(run(1, "p1\ncx\nLu\nn*:80\n", "lsof: WARNING\n")) << QString() << 1;
        QTest::newRow("blank stderr is no message") << Run(run(1, "", " \n\t")) << QString() << 0;
        QTest::newRow("another status and nothing said")
            << Run(run(2, "", " \n\t")) << "lsof failed: exited with status 2" << 0;
        // No port can be read from this text, so the status decides. What was printed on standard
        // output does not appear in the message.
        QTest::newRow("garbage and a failure status")
            << Run(run(77, "\x01garbage\nzz\n")) << "lsof failed: exited with status 77" << 0;
    }
    void interpretRun() {
        QFETCH(LsofRun, result);
        QFETCH(QString, error);
        QFETCH(int, count);
        const auto outcome = interpretLsofRun(result);
        if (error.isEmpty()) {
            QVERIFY(outcome);
            QCOMPARE(outcome->size(), count);
        } else {
            // Checked first, because error() may be called only when the outcome holds no value.
            QVERIFY(!outcome);
            QCOMPARE(outcome.error().description(), error);
        }
    }

    // The real tool against sockets this test holds: one port on 127.0.0.1 and on ::1, one on every address.
    void realLsofFindsOurListeners() {
        // The sockets have to stay open until the scan is over; they close when the function
        // returns.
        QTcpServer loopback4, loopback6, wildcard;
        QVERIFY(loopback4.listen(QHostAddress::LocalHost));
        const quint16 port = loopback4.serverPort();
        // The same port number is requested for IPv6, so that both sockets fall into one entry.
        // The machine may lack IPv6 or have the port in use, and then IPv4 alone is expected
        // below.
        const bool haveIPv6 = loopback6.listen(QHostAddress::LocalHostIPv6, port);
        QVERIFY(wildcard.listen(QHostAddress::AnyIPv4));

        // The scan is a coroutine; waitFor() runs the event loop until it is done. A timeout skips
        // the test, while other errors fail it at the next check.
        const auto scanned = QCoro::waitFor(scanListeningPorts());
        if (!scanned && scanned.error().description().endsWith(u"timed out"))
            QSKIP("lsof timed out: the machine is too loaded for the real tool");
        // The message asks for error() only after a failed scan, since calling it on a result that
        // holds a value is undefined.
        QVERIFY2(scanned, qPrintable(scanned ? QString() : scanned.error().description()));
        QVERIFY(std::is_sorted(scanned->begin(), scanned->end(), portOrder));

        const qint32 pid = qint32(QCoreApplication::applicationPid());
        auto find = [&](quint16 p) -> std::optional<ListeningPort> {
            // The pid is compared as well, since another process may listen on the same port at
            // another address.
            for (const auto& lp : *scanned)
                if (lp.pid == pid && lp.port == p) return lp;
            return std::nullopt;
        };
        const auto local = find(port);
        QVERIFY(local);
        QCOMPARE(local->bindAddress, QString("127.0.0.1"));
        QCOMPARE(local->ipVersions, haveIPv6 ? both : v4);
        QVERIFY(!local->user.isEmpty());
        // lsof can cut command names short, so no more than the first eight characters are looked
        // for in this program's path.
        QVERIFY(QCoreApplication::applicationFilePath().contains(local->processName.left(8)));

        const auto any = find(wildcard.serverPort());
        QVERIFY(any);
        QCOMPARE(any->bindAddress, QString("*"));
        QCOMPARE(any->ipVersions, v4);
    }
};

// The application object that this macro creates provides the event loop for the waiting scan and
// the path compared above, without needing a display.
QTEST_GUILESS_MAIN(TestLsofScanner)
#include "tst_lsofscanner.moc"
