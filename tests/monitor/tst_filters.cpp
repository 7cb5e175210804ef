/*
 * Checks which listeners a PortMonitor shows: the text search, the UDP and system port settings,
 * and hiding by process name. Each test builds its own monitor over a temporary settings file and
 * feeds it fixed rows through FakeScanner, so no setting passes from one test to another. One scan
 * is run to the end with QCoro::waitFor before the rows are read. Changes are then checked in the
 * monitor's lists, in its signals and in the settings file, which is opened a second time for
 * that.
 */
#include "MonitorFixture.h"

#include <QSignalSpy>
#include <QTest>

using Ports = QList<ListeningPort>;

namespace {
// The numbers overlap on purpose. "80" is nodeA's PID and is also part of ports 3800 and 8080,
// while rubyF's PID 1801 contains it too but must not match.
const ListeningPort nodeA{80, "node", "dev", 3800, "127.0.0.1", IPVersion::v4};
const ListeningPort rubyB{1800, "ruby", "alice", 8080, "*", IPVersion::v4};
const ListeningPort proxyC{812, "db-proxy", "dev", 5432, "127.0.0.1", IPVersion::v4};
const ListeningPort dockerD{1873, "docker-proxy", "root", 5433, "*", IPVersion::v4};
const ListeningPort adminE{55, "PGAdmin", "root", 6000, "*", IPVersion::v4};
const ListeningPort rubyF{1801, "ruby", "alice", 9090, "*", IPVersion::v4};

// A monitor after one pass over the six ports above, with process details already known.
struct SearchFixture {
    MonitorFixture f;
    FakeScanner scanner;
    FakeOutside outside;
    // Declared last so that it is destroyed first: its callbacks hold the addresses of `scanner`
    // and `outside`.
    std::unique_ptr<PortMonitor> m;

    SearchFixture() {
        scanner.answers = {Ports{nodeA, proxyC, dockerD, adminE, rubyB, rubyF}};
        // Host port 5433 leads to container port 5432, which ties this container to dockerD's row.
        outside.containers = {{"8c1e0d5b7a9f2c4e", "shop-postgres-1", "shop", "postgres", {{5433, 5432}}}};
        m = f.monitor(scanner, outside);
        // Set before the scan, so the pass already has it to call. Only nodeA gets details, so a
        // match by application name or working folder can come from no other row.
        m->describe = [](const ListeningPort& port) {
            ProcessDetails details;
            if (port.pid == nodeA.pid) {
                details.applicationName = "Node Server";
                details.workingDirectory = "/home/dev/Projects/Shop-Web";
            }
            return details;
        };
        QCoro::waitFor(m->scan());
    }
};

// Stands in for `terminate` and counts its calls. The pointer is a parameter, so the coroutine
// keeps its own copy and does not depend on the captures of the lambda that calls it.
QCoro::Task<KillResult> counted(int* calls) {
    ++*calls;
    co_return KillResult{};
}

// Comparing these lists checks the order of the rows as well as which ones are there.
QStringList ids(const Ports& ports) {
    QStringList list;
    for (const auto& p : ports)
        list << p.id();
    return list;
}
} // namespace

class TestFilters : public QObject {
    Q_OBJECT
private slots:
    void search_data() {
        QTest::addColumn<QString>("search");
        QTest::addColumn<QStringList>("expected");
        const QStringList all = ids({nodeA, proxyC, dockerD, adminE, rubyB, rubyF});
        QTest::newRow("port digits, and the exact PID") << "80" << QStringList{nodeA.id(), rubyB.id()};
        QTest::newRow("PID only when exact") << "1800" << QStringList{rubyB.id()};
        // dockerD stays out although its container listens on 5432: the search looks at the
        // published port, 5433.
        QTest::newRow("spaces around a port") << "  5432 " << QStringList{proxyC.id()};
        QTest::newRow("process name in any case") << "PG" << QStringList{adminE.id()};
        QTest::newRow("user") << "alice" << QStringList{rubyB.id(), rubyF.id()};
        // Nothing in proxyC's own fields says "postgres"; it is found through the service kind of
        // port 5432. dockerD is found through its container.
        QTest::newRow("kind label beats the name") << "postgres" << QStringList{proxyC.id(), dockerD.id()};
        QTest::newRow("display name") << "node server" << QStringList{nodeA.id()};
        QTest::newRow("working folder and compose project")
            << "shop" << QStringList{nodeA.id(), dockerD.id()};
        QTest::newRow("container name") << "shop-postgres-1" << QStringList{dockerD.id()};
        QTest::newRow("only spaces lists everything") << "   " << all;
        QTest::newRow("empty lists everything") << "" << all;
        QTest::newRow("tab and no-break space are trimmed")
            << QString("\t\u00a0alice\u2003") << QStringList{rubyB.id(), rubyF.id()};
        QTest::newRow("a line break is not trimmed") << "alice\n" << QStringList{};
        QTest::newRow("nothing matches") << "zzz" << QStringList{};
    }
    void search() {
        QFETCH(QString, search);
        QFETCH(QStringList, expected);
        SearchFixture s;
        QSignalSpy searchChanged(s.m.get(), &PortMonitor::searchTextChanged);
        s.m->setSearchText(search);
        QCOMPARE(ids(s.m->filteredPorts()), expected);
        // The signal follows the raw text, not the trimmed one: three spaces filter nothing but
        // still count as a change, while "" equals the initial text and emits nothing.
        QCOMPARE(searchChanged.count(), search.isEmpty() ? 0 : 1);
    }

    // UDP listeners are rows of their own beside a TCP one on the same port, of the kind their port names
    // (53: DNS) or else UDP, found by a search for "udp", never probed; "Show UDP listeners", on at first
    // and kept in the store, hides them.
    void udpListenersAndTheirSetting() {
        MonitorFixture f;
        FakeScanner scanner;
        FakeOutside outside;
        ListeningPort dns{77, "unbound", "dev", 53, "127.0.0.1", IPVersion::v4};
        ListeningPort dnsOverUdp = dns;
        dnsOverUdp.udp = true;
        scanner.answers = {Ports{dns, dnsOverUdp}};
        auto m = f.monitor(scanner, outside);
        QVERIFY(m->showUDPListeners());
        QCoro::waitFor(m->scan());
        QCOMPARE(ids(m->filteredPorts()), (QStringList{"77:53", "77:53/udp"}));
        QCOMPARE(m->serviceFor(dnsOverUdp).kind, ServiceKind::dns);
        QVERIFY(!m->serviceFor(dnsOverUdp).url);
        // A probe of the UDP row would have made this 2, as both rows share port 53.
        QCOMPARE(outside.probes.value(53), 1); // the TCP one alone
        m->setSearchText("udp");
        QCOMPARE(ids(m->filteredPorts()), QStringList{"77:53/udp"});
        m->setSearchText("");

        m->setShowUDPListeners(false);
        QCoro::waitFor(m->scan());
        QCOMPARE(ids(m->filteredPorts()), QStringList{"77:53"});
        QCOMPARE(f.settings()->value("showUDPListeners").toBool(), false);
        // A second monitor on the same file must start with the stored value.
        QVERIFY(!f.monitor(scanner)->showUDPListeners());
    }

    // Another user's listener has no PID: a search for "0" finds it only by what it does have.
    void aRowWithoutAProcessHasNoPidToMatch() {
        MonitorFixture f;
        FakeScanner scanner;
        scanner.answers = {Ports{rubyB, otherUserPort(71, 6543, "postgresql@15-main", "postgres",
                                                    "/system.slice/postgresql@15-main.service")}};
        auto m = f.monitor(scanner);
        m->setShowSystemPorts(true);
        QCoro::waitFor(m->scan());
        // Both rows must be listed first, or the search below could pass merely because the other
        // user's row was missing.
        QCOMPARE(m->filteredPorts().size(), 2);
        // Port 6543 has no 0 in it, so that row could match only if its PID of 0 were taken for a
        // real one.
        m->setSearchText("0");
        QCOMPARE(ids(m->filteredPorts()), QStringList{rubyB.id()}); // 8080
    }

    // A listener of the user's own whose process cannot be read stays the user's: a row whether system
    // ports show or not, and a kill that says why it cannot be done instead of asking for a password.
    void theUsersOwnUnreadableListenerIsTheirs() {
        MonitorFixture f;
        FakeScanner scanner;
        ListeningPort own = otherUserPort(71, 7070, "dev", "dev");
        own.ownSocket = true;
        scanner.answers = {Ports{rubyB, own}};
        auto m = f.monitor(scanner);
        m->setShowSystemPorts(false);
        QCoro::waitFor(m->scan());
        QCOMPARE(ids(m->filteredPorts()), (QStringList{rubyB.id(), own.id()}));
        QVERIFY(m->hiddenMatches().isEmpty());
        int terminated = 0;
        // Replaces the fixture's real signals; the count must stay 0, since the kill has to fail
        // before it gets this far.
        m->terminate = [&terminated](ListeningPort, bool) { return counted(&terminated); };
        const KillResult result = QCoro::waitFor(m->kill(own, false));
        QVERIFY(!result);
        QVERIFY2(result.error().description().contains("cannot be found"), qPrintable(result.error().description()));
        QCOMPARE(terminated, 0);
    }

    void hidingRemovesEveryRowAtOnce() {
        SearchFixture s;
        QVERIFY(s.m->hasScannedOnce());
        QSignalSpy portsChanged(s.m.get(), &PortMonitor::portsChanged);
        s.m->hideProcess("ruby");
        // One signal for two removed rows, and without a new scan.
        QCOMPARE(portsChanged.count(), 1);
        QCOMPARE(ids(s.m->ports()), ids({nodeA, proxyC, dockerD, adminE}));
        QVERIFY(!s.m->hasScannedOnce());
        s.m->hideProcess("node");
        // The names are stored sorted, not in the order they were hidden.
        QCOMPARE(s.f.settings()->value("hiddenProcessNames").toStringList(), (QStringList{"node", "ruby"}));

        // Hiding a name again changes no row but still writes the store and forgets the first pass.
        QCoro::waitFor(s.m->scan());
        // Removing the key behind the monitor's back shows that the next hide writes the whole
        // list again from memory, "node" included.
        s.f.settings()->remove("hiddenProcessNames");
        portsChanged.clear();
        s.m->hideProcess("ruby");
        QCOMPARE(portsChanged.count(), 0);
        QVERIFY(!s.m->hasScannedOnce());
        QCOMPARE(s.f.settings()->value("hiddenProcessNames").toStringList(), (QStringList{"node", "ruby"}));
    }

    void showingAgainWaitsForTheNextPass() {
        SearchFixture s;
        s.m->hideProcess("ruby");
        s.m->setHiddenProcessNames({});
        // The ruby rows were dropped from the list, so clearing the names cannot bring them back;
        // the scanner's repeated answer does so in the next pass.
        QCOMPARE(s.m->ports().size(), 4);
        QVERIFY(s.f.settings()->value("hiddenProcessNames").toStringList().isEmpty());
        QCoro::waitFor(s.m->scan());
        QCOMPARE(s.m->ports().size(), 6);
    }
};

// Also creates the application object, which the event loop inside QCoro::waitFor needs.
QTEST_MAIN(TestFilters)
#include "tst_filters.moc"
