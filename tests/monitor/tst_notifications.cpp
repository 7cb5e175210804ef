/*
 * Plays scripted scan results through a PortMonitor pass by pass and checks what it announces, how
 * it folds and limits those notifications, and what an answer to one of them does. A scan is
 * awaited to its end before the checks, so what it delivered can be read right after it. The
 * monitor compares a pass with what it has already learned, so a test that expects news needs an
 * earlier pass as its baseline. Tests of the folding and of the limit per minute also replace the
 * monitor's clock and move it by hand.
 */
#include "MonitorFixture.h"
#include "discovery/ProcessQueries.h"
#include "support/ChildProcess.h"
#include "support/Containers.h"

#include <QProcess>
#include <QTest>

using Ports = QList<ListeningPort>;
using namespace std::chrono_literals;

namespace {
const DockerContainer& redis = composeRedis;
// The two empty fields stand where categoriesAndBodies has "shop" and "web", so this container
// belongs to no project and its text reads "mailpit (Docker)".
const DockerContainer mailpit{"3f9c2a7d41b06e58", "mailpit", std::nullopt, std::nullopt, {{8025, 8025}}};

// A monitor whose notifications, desktop calls and signals are recorded instead of performed.
struct NotifyFixture {
    MonitorFixture f;
    FakeScanner scanner;
    FakeOutside outside;
    // Declared after the scanner and the outside world it works with, so it is destroyed before
    // them.
    std::unique_ptr<PortMonitor> m;
    // In order of delivery. A notification that replaces an earlier one is appended as well, so
    // the size counts deliveries and not what a desktop would still show.
    QList<NotificationRequest> delivered;
    QList<QUrl> opened;
    QList<qint32> terminated;
    std::optional<KillError> terminateError;

    // The callbacks hold the fixture's address, so it has to stay where it was built.
    explicit NotifyFixture(bool notify = true) {
        f.settings()->setValue("notifyOnNewPorts", notify);
        m = f.monitor(scanner, outside);
        m->deliver = [this](const NotificationRequest& r) { delivered.append(r); };
        m->openURL = [this](const QUrl& url) { opened.append(url); };
        m->canOpenURL = [](const QUrl& url) { return url.scheme() == u"http"; };
    }
    // Separate from the constructor because killOfASurvivorIsReported needs its kill to reach a
    // real child.
    void recordTerminations() {
        m->terminate = [this](ListeningPort port, bool) { return recordTermination(this, port.pid); };
    }
    // The user's choice on a notification of one port, as the desktop hands it back.
    QCoro::Task<> answer(QString action, QString portID) {
        return m->responder()->didReceive(std::move(action), {{"portID", std::move(portID)}});
    }
    // The new list replaces the old script, and it also answers scans that follow without another
    // pass, such as the rescan after a kill.
    void pass(Ports ports) {
        scanner.answers = {std::move(ports)};
        QCoro::waitFor(m->scan());
    }

private:
    // A static coroutine with its values as parameters: the frame keeps its own copies of the
    // pointer and the PID and needs nothing from the lambda that started it.
    static QCoro::Task<KillResult> recordTermination(NotifyFixture* self, qint32 pid) {
        // Recorded before the error is looked at, so a test can tell a kill that was tried and
        // cancelled from one that was not tried.
        self->terminated.append(pid);
        if (self->terminateError) co_return std::unexpected(*self->terminateError);
        co_return KillResult{};
    }
};

QStringList identifiers(const QList<NotificationRequest>& requests) {
    QStringList ids;
    for (const auto& r : requests)
        ids << r.identifier;
    return ids;
}
} // namespace

class TestNotifications : public QObject {
    Q_OBJECT
private slots:
    void newPortsAreAnnouncedAfterTheFirstPass() {
        NotifyFixture n;
        const auto web = makePort(7, 3000);
        n.pass({web});
        QVERIFY(n.delivered.isEmpty()); // the first pass only learns what is there

        const auto cache = makePort(8, 11211, "memcached");
        n.pass({web, cache});
        QCOMPARE(n.delivered.size(), 1);
        const NotificationRequest& r = n.delivered.first();
        QCOMPARE(r.identifier, cache.id());
        QCOMPARE(r.title, QString("New service on port 11211"));
        QCOMPARE(r.body, QString("memcached (PID 8) started listening"));
        QCOMPARE(r.userInfo, (QVariantMap{{"portID", cache.id()}}));
        QCOMPARE(r.category, std::optional<QString>("port.kill")); // no address to open

        // A restarted server is a new port.
        n.pass({makePort(70, 3000), cache});
        // The ID joins PID and port, so 7:3000 has become 70:3000 although the port number is the
        // same.
        QCOMPARE(identifiers(n.delivered).last(), QString("70:3000"));
        QCOMPARE(n.delivered.last().category, std::optional<QString>("port.open.kill"));
    }

    void nothingWhenSwitchedOff() {
        NotifyFixture n(false);
        n.pass({makePort(1, 3000)});
        // Ports 3001 and 3002 arrive while the setting is off and must still be learned, or they
        // would be reported as new once it is on.
        n.pass({makePort(1, 3000), makePort(2, 3001), makePort(3, 3002)});
        QVERIFY(n.delivered.isEmpty());

        // Switching it on does not announce what already listens.
        n.f.settings()->setValue("notifyOnNewPorts", true);
        n.pass({makePort(1, 3000), makePort(2, 3001), makePort(3, 3002)});
        QVERIFY(n.delivered.isEmpty());
        n.pass({makePort(1, 3000), makePort(2, 3001), makePort(3, 3002), makePort(4, 3003)});
        QCOMPARE(identifiers(n.delivered), QStringList{"4:3003"});
    }

    void filterChangeSilencesOnePass() {
        NotifyFixture n;
        n.pass({makePort(1, 3000)});
        n.m->setShowSystemPorts(true);
        // 2:3001 really is new here, but the pass after a filter change cannot tell it from a port
        // the filter had hidden. It is learned in silence and is not made up for in the next pass.
        n.pass({makePort(1, 3000), makePort(2, 3001)});
        QVERIFY(n.delivered.isEmpty());
        n.pass({makePort(1, 3000), makePort(2, 3001), makePort(3, 3002)});
        QCOMPARE(identifiers(n.delivered), QStringList{"3:3002"});
    }

    // A burst in one pass is one summary naming the first few.
    void aBurstIsOneSummary() {
        NotifyFixture n;
        n.pass({makePort(1, 3000)});
        // The six new ports have different PIDs and names, so they are not folded as one owner's.
        // Three are named, which leaves 6 - 3 = 3 for the last line.
        Ports ports{makePort(1, 3000)};
        const char* names[] = {"node", "ruby", "redis-server", "postgres", "java", "python3"};
        for (int i = 0; i < 6; ++i)
            ports.append(makePort(10 + i, quint16(4000 + i), names[i]));
        n.pass(ports);
        QCOMPARE(n.delivered.size(), 1);
        QCOMPARE(n.delivered[0].identifier, NewPortAnnouncer::summaryIdentifier);
        QCOMPARE(n.delivered[0].title, QString("6 new services"));
        QCOMPARE(n.delivered[0].body,
                 QString("node on 4000\nruby on 4001\nredis-server on 4002\nand 3 more"));
        QCOMPARE(n.delivered[0].category, std::nullopt);
    }

    // A process chooses its own name: a "%1" in it is text, not a place for the next value.
    void namesWithMarkersStayAsTheyAre() {
        // Filling "%1 (PID %2)" with one arg() call after another would put the PID into the name:
        // "srv%1 (PID %2)" would become "srv4242 (PID %2)".
        QCOMPARE(newPortBody(makePort(4242, 80, "srv%1"), std::nullopt),
                 QString("srv%1 (PID 4242) started listening"));
        NotifyFixture n;
        n.pass({makePort(1, 3000)});
        // Four owners in one pass are enough for a summary, while two in one pass still get a
        // notification each, as atMostTenAMinute shows.
        n.pass({makePort(1, 3000), makePort(10, 4000, "a%2"), makePort(11, 4001, "b%1"), makePort(12, 4002),
                makePort(13, 4003, "ruby")});
        QCOMPARE(n.delivered.size(), 1);
        QCOMPARE(n.delivered[0].body, QString("a%2 on 4000\nb%1 on 4001\nnode on 4002\nand 1 more"));
    }

    // Two new ports every 5 s: ten notifications in the minute, then the held-back two in one summary
    // once the minute allows, without a pass that brings news.
    void atMostTenAMinute() {
        NotifyFixture n;
        auto now = std::chrono::steady_clock::time_point{} + std::chrono::hours(1);
        // Simulated time: the passes run one right after another, and the monitor sees the times
        // set here.
        n.m->now = [&now] { return now; };
        Ports ports{makePort(1, 3000, "first")};
        n.pass(ports);
        for (int pass = 0; pass < 6; ++pass) {
            now += std::chrono::seconds(5);
            for (int i = 0; i < 2; ++i) {
                // k runs from 0 to 11 and gives every port a PID and a name of its own, so folding
                // does not lower the count.
                const int k = pass * 2 + i;
                ports.append(makePort(100 + k, quint16(5000 + k), QString("tool%1").arg(k)));
            }
            n.pass(ports);
        }
        // The passes fall at 5, 10, 15, 20, 25 and 30 s. The first five deliver two each, k = 0 to
        // 9, and the pair of the sixth, tool10 and tool11, is held back.
        QCOMPARE(n.delivered.size(), 10);
        QCOMPARE(n.delivered.last().identifier, QString("109:5009"));

        now += std::chrono::seconds(20); // still inside the minute of the first
        n.pass(ports);
        QCOMPARE(n.delivered.size(), 10);
        now += std::chrono::seconds(16);
        // Now at 66 s: the two notifications from 5 s are 61 s old and no longer count. That frees
        // two places, but the held-back ports share one summary and use one.
        n.pass(ports);
        QCOMPARE(n.delivered.size(), 11);
        QCOMPARE(n.delivered.last().title, QString("2 new services"));
        QCOMPARE(n.delivered.last().body, QString("tool10 on 5010\ntool11 on 5011"));
    }

    // One owner opening several ports gets one notification that grows, replacing the earlier one.
    void oneOwnerIsFolded() {
        NotifyFixture n;
        auto now = std::chrono::steady_clock::time_point{} + std::chrono::hours(1);
        n.m->now = [&now] { return now; };
        // The sshd port is the baseline, so that 1:3000 counts as news in the next pass.
        n.pass({makePort(9, 22, "sshd")});
        n.pass({makePort(9, 22, "sshd"), makePort(1, 3000)});
        QCOMPARE(identifiers(n.delivered), QStringList{"1:3000"});

        now += std::chrono::seconds(4);
        n.pass({makePort(9, 22, "sshd"), makePort(1, 3000), makePort(1, 3001)});
        QCOMPARE(n.delivered.size(), 2);
        QCOMPARE(n.delivered[1].identifier, QString("1:3000")); // replaces the first
        QCOMPARE(n.delivered[1].title, QString("New services on ports 3000 and 3001"));
        QCOMPARE(n.delivered[1].body, QString("node started listening"));

        // 15 s after the owner's first notification and 11 s after the one that grew; the 4 s
        // before were still short enough to fold.
        now += std::chrono::seconds(11);
        n.pass({makePort(9, 22, "sshd"), makePort(1, 3000), makePort(1, 3001), makePort(1, 3002)});
        QCOMPARE(n.delivered.last().identifier, QString("1:3002")); // long enough after: on its own

        // Two of one owner in one pass, one of another: two notifications.
        now += std::chrono::seconds(30);
        // Both ruby ports are new at once, so there is no earlier notification whose identifier
        // could be reused, and the owner's name supplies it. With the three from before, the two
        // delivered here make five.
        n.pass({makePort(9, 22, "sshd"), makePort(1, 3000), makePort(1, 3001), makePort(1, 3002),
                makePort(5, 8000, "ruby"), makePort(5, 8001, "ruby"), makePort(6, 9000, "java")});
        QCOMPARE(n.delivered.size(), 5);
        QCOMPARE(n.delivered[3].identifier, QString("owner:ruby"));
        QCOMPARE(n.delivered[3].title, QString("New services on ports 8000 and 8001"));
        QCOMPARE(n.delivered[4].identifier, QString("6:9000"));
    }

    // A folded notification whose other ports went is the one port's own again: its text and actions.
    void aFoldLeftWithOnePortIsThatPorts() {
        NotifyFixture n;
        auto now = std::chrono::steady_clock::time_point{} + std::chrono::hours(1);
        n.m->now = [&now] { return now; };
        n.pass({makePort(9, 22, "sshd")});
        n.pass({makePort(9, 22, "sshd"), makePort(1, 3000)});
        now += std::chrono::seconds(4);
        // Port 3000 closes in the same pass in which 3001 opens, so the fold that would have
        // covered both has one listening port left.
        n.pass({makePort(9, 22, "sshd"), makePort(1, 3001)});
        QCOMPARE(n.delivered.size(), 2);
        QCOMPARE(n.delivered[1].identifier, QString("1:3000")); // replaces the first
        QCOMPARE(n.delivered[1].title, QString("New service on port 3001"));
        // The identifier stays that of the notification being replaced, but the port ID must be
        // the new one, or an answer would be about a port that is gone.
        QCOMPARE(n.delivered[1].userInfo.value("portID").toString(), QString("1:3001"));
        QVERIFY(n.delivered[1].category);
    }

    // A held-back port that stopped listening before its turn is not announced.
    void aHeldPortThatWentIsDropped() {
        NotifyFixture n;
        auto now = std::chrono::steady_clock::time_point{} + std::chrono::hours(1);
        n.m->now = [&now] { return now; };
        Ports ports{makePort(1, 3000, "first")};
        n.pass(ports);
        // One new port per pass, since ten in one pass would become a summary. The clock stands
        // still, so these ten use up the minute's allowance.
        for (int k = 0; k < 10; ++k) {
            ports.append(makePort(100 + k, quint16(5000 + k), QString("tool%1").arg(k)));
            n.pass(ports);
        }
        QCOMPARE(n.delivered.size(), 10);
        n.pass(ports + Ports{makePort(200, 6000, "late"), makePort(201, 6001, "later")});
        QCOMPARE(n.delivered.size(), 10);
        // Exactly 60 s after all ten, which is already enough to free their places.
        now += std::chrono::minutes(1);
        n.pass(ports + Ports{makePort(201, 6001, "later")});
        QCOMPARE(n.delivered.size(), 11);
        QCOMPARE(n.delivered.last().identifier, QString("201:6001")); // alone, it needs no summary
    }

    // A filter change that lands while a pass runs: that pass did not apply it, so the pass after it
    // is the quiet one that brings the newly visible ports into view.
    void filterChangeDuringAPassAnnouncesNothing_data() {
        QTest::addColumn<bool>("duringProbes");
        QTest::newRow("during the main scan") << false;
        QTest::newRow("during the probes") << true;
    }
    void filterChangeDuringAPassAnnouncesNothing() {
        QFETCH(bool, duringProbes);
        NotifyFixture n;
        // The other user's port stays hidden until system ports are shown. It listens from the
        // start, so announcing it later would be wrong.
        const Ports ports{makePort(1, 5555, "svc"), otherUserPort(44, 631, "lpd")};
        n.pass(ports);
        if (duringProbes)
            n.outside.probeDelay = 300ms;
        else
            n.scanner.delay = 300ms;
        auto running = n.m->scan();
        QTest::qWait(100);
        // Proves which stage the second pass is in after 100 of the 300 ms. A count of 2 means its
        // probe has begun; 1 means it is still in the main scan and the probe counted is the first
        // pass's.
        QCOMPARE(n.outside.probes.value(5555), duringProbes ? 2 : 1);
        n.m->setShowSystemPorts(true);
        QCoro::waitFor(running);
        n.outside.probeDelay = n.scanner.delay = 0ms;

        // If the running pass had used up the silence, 44:631 would be announced here as it comes
        // into view.
        n.pass(ports);
        QCOMPARE(n.m->ports().size(), 2); // lpd came into view
        QVERIFY(n.delivered.isEmpty());
        n.pass(ports + Ports{makePort(3, 3002)});
        QCOMPARE(identifiers(n.delivered), QStringList{"3:3002"});
    }

    void containerPortsGetNoKillButton() {
        NotifyFixture n;
        n.outside.containers = {redis, mailpit};
        n.pass({makePort(1, 22, "sshd")});
        // Set before the pass that first sees 8025, so that mailpit is found to speak HTTP and has
        // an address to open.
        n.outside.httpPorts = {8025};
        // Both ports belong to the same docker-proxy process, yet they are not folded: the
        // container counts as the owner. Killing PID 1873 would hit the proxy and not the
        // container, hence no kill action.
        n.pass({makePort(1, 22, "sshd"), makePort(1873, 6379, "docker-proxy"),
                makePort(1873, 8025, "docker-proxy")});
        QCOMPARE(n.delivered.size(), 2);
        QCOMPARE(n.delivered[0].body, QString("redis (Docker, shop) started listening"));
        QCOMPARE(n.delivered[0].category, std::nullopt); // redis:// opens in nothing here
        QCOMPARE(n.delivered[1].body, QString("mailpit (Docker) started listening"));
        QCOMPARE(n.delivered[1].category, std::optional<QString>("port.open"));
    }

    void categoriesAndBodies() {
        const auto categories = notificationCategories();
        QCOMPARE(categories.size(), 3);
        QCOMPARE(categories[0].identifier, QString("port.open.kill"));
        QCOMPARE(categories[0].actions.size(), 2);
        QCOMPARE(categories[0].actions[1], (NotificationAction{"kill", "Kill", true}));
        QCOMPARE(categories[1].actions, (QList<NotificationAction>{{"open", "Open", false}}));
        QCOMPARE(categories[2].actions, (QList<NotificationAction>{{"kill", "Kill", true}}));
        QCOMPARE(newPortBody(makePort(812, 5432, "postgres"), std::nullopt),
                 QString("postgres (PID 812) started listening"));
        // The service name "web" is preferred to the container name "web-1", and nothing of the
        // listening process, neither name nor PID, appears.
        QCOMPARE(newPortBody(makePort(1, 1), DockerBinding{{"id", "web-1", "shop", "web", {}}, 80}),
                 QString("web (Docker, shop) started listening"));
    }

    void openActionOpensTheAddress() {
        NotifyFixture n;
        n.pass({makePort(7, 3000)});
        QCoro::waitFor(n.answer("open", "7:3000"));
        QCOMPARE(n.opened, QList<QUrl>{QUrl("http://localhost:3000")});
        // Neither an action other than "open" nor the ID of a port that is not listed opens
        // anything, so the count stays at one.
        QCoro::waitFor(n.answer("default", "7:3000"));
        QCoro::waitFor(n.answer("open", "99:1"));
        QCOMPARE(n.opened.size(), 1);
    }

    void killOfASurvivorIsReported() {
        ChildProcess child(true);
        NotifyFixture n;
        auto port = makePort(child.pid(), 4000, "sh");
        // The start time must match the child's, or the kill would fail as "No such process"
        // without a signal or a rescan, and the body below would differ.
        port.startTicks = processStartTicks(child.pid()).value_or(0);
        n.pass({port});
        QCoro::waitFor(n.answer("kill", port.id()));
        // One scan from the pass and one from the rescan, which follows even though the child
        // survived.
        QCOMPARE(n.scanner.calls, 2);
        QCOMPARE(n.delivered.size(), 1);
        // The prefix keeps the report from replacing the notification that announced the port,
        // whose identifier is the bare port ID.
        QCOMPARE(n.delivered[0].identifier, "kill-failed:" + port.id());
        QCOMPARE(n.delivered[0].title, QString("Could not kill sh on port 4000"));
        QCOMPARE(n.delivered[0].body, QString("Still running. Right-click to Force Kill"));
        QCOMPARE(n.delivered[0].category, std::nullopt);
        QVERIFY(n.delivered[0].userInfo.isEmpty());
    }

    void killRoutingThatPostsNothing() {
        NotifyFixture n;
        n.recordTerminations();
        n.outside.containers = {redis};
        n.pass({makePort(5, 5000), makePort(1873, 6379, "docker-proxy")});

        // The kill is refused by looking at the port itself, so it does not depend on the
        // notification having come without a kill button.
        QCoro::waitFor(n.answer("kill", "1873:6379")); // a container's port
        QVERIFY(n.terminated.isEmpty());
        QCoro::waitFor(n.answer("kill", "6:5000")); // gone
        QVERIFY(n.terminated.isEmpty());

        // A cancelled kill was the user's own choice and is not reported back; the failure further
        // down is, with the error's text as its body.
        n.terminateError = KillError::cancelled();
        QCoro::waitFor(n.answer("kill", "5:5000"));
        QCOMPARE(n.terminated, QList<qint32>{5});
        QVERIFY(n.delivered.isEmpty());

        n.terminateError = KillError::failed("Operation not permitted");
        QCoro::waitFor(n.answer("kill", "5:5000"));
        QCOMPARE(n.delivered.size(), 1);
        QCOMPARE(n.delivered[0].body, QString("Operation not permitted"));
    }

    void responderNeedsAPortID() {
        QStringList handled;
        NotificationResponder responder([&handled](QString action, QString portID) {
            handled << action + " " + portID;
            // The inner lambda captures nothing, so its coroutine may outlive it.
            return QCoro::Task<>([]() -> QCoro::Task<> { co_return; }());
        });
        QCoro::waitFor(responder.didReceive("kill", {}));
        // A QVariant holding 42 would convert to the string "42", so the responder has to check
        // the type and not just convert.
        QCoro::waitFor(responder.didReceive("kill", {{"portID", 42}}));
        QVERIFY(handled.isEmpty());
        QCoro::waitFor(responder.didReceive("open", {{"portID", "7:3000"}}));
        QCOMPARE(handled, QStringList{"open 7:3000"});
    }
};

QTEST_MAIN(TestNotifications)
#include "tst_notifications.moc"
