#include "MonitorFixture.h"
#include "support/ChildProcess.h"
#include "support/Containers.h"

#include <QProcess>
#include <QTest>

using Ports = QList<ListeningPort>;

namespace {
const DockerContainer& redis = composeRedis;
const DockerContainer mailpit{"3f9c2a7d41b06e58", "mailpit", std::nullopt, std::nullopt, {{8025, 8025}}};

// A monitor whose notifications, desktop calls and signals are recorded instead of performed.
struct NotifyFixture {
    MonitorFixture f;
    FakeScanner scanner;
    FakeOutside outside;
    std::unique_ptr<PortMonitor> m;
    QList<NotificationRequest> delivered;
    QList<QUrl> opened;
    QList<qint32> terminated;
    std::optional<KillError> terminateError;

    explicit NotifyFixture(bool notify = true) {
        f.settings()->setValue("notifyOnNewPorts", notify);
        m = f.monitor(scanner, outside);
        m->deliver = [this](const NotificationRequest& r) { delivered.append(r); };
        m->openURL = [this](const QUrl& url) { opened.append(url); };
        m->canOpenURL = [](const QUrl& url) { return url.scheme() == u"http"; };
    }
    void recordTerminations() {
        m->terminate = [this](qint32 pid, quint64, bool) { return recordTermination(this, pid); };
    }
    void pass(Ports ports) {
        scanner.answers = {std::move(ports)};
        QCoro::waitFor(m->scan());
    }

private:
    static QCoro::Task<KillResult> recordTermination(NotifyFixture* self, qint32 pid) {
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
        QCOMPARE(identifiers(n.delivered).last(), QString("70:3000"));
        QCOMPARE(n.delivered.last().category, std::optional<QString>("port.open.kill"));
    }

    void nothingWhenSwitchedOff() {
        NotifyFixture n(false);
        n.pass({makePort(1, 3000)});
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
        n.pass({makePort(1, 3000), makePort(2, 3001)});
        QVERIFY(n.delivered.isEmpty());
        n.pass({makePort(1, 3000), makePort(2, 3001), makePort(3, 3002)});
        QCOMPARE(identifiers(n.delivered), QStringList{"3:3002"});
    }

    void containerPortsGetNoKillButton() {
        NotifyFixture n;
        n.outside.containers = {redis, mailpit};
        n.pass({makePort(1, 22, "sshd")});
        n.outside.httpPorts = {8025};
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
        QCOMPARE(newPortBody(makePort(1, 1), DockerBinding{{"id", "web-1", "shop", "web", {}}, 80}),
                 QString("web (Docker, shop) started listening"));
    }

    void openActionOpensTheAddress() {
        NotifyFixture n;
        n.pass({makePort(7, 3000)});
        QCoro::waitFor(n.m->handleNotificationAction("open", "7:3000"));
        QCOMPARE(n.opened, QList<QUrl>{QUrl("http://localhost:3000")});
        QCoro::waitFor(n.m->handleNotificationAction("default", "7:3000"));
        QCoro::waitFor(n.m->handleNotificationAction("open", "99:1"));
        QCOMPARE(n.opened.size(), 1);
    }

    void killOfASurvivorIsReported() {
        ChildProcess child(true);
        NotifyFixture n;
        const auto port = makePort(child.pid(), 4000, "sh");
        n.pass({port});
        QCoro::waitFor(n.m->handleNotificationAction("kill", port.id()));
        QCOMPARE(n.scanner.calls, 2);
        QCOMPARE(n.delivered.size(), 1);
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

        QCoro::waitFor(n.m->handleNotificationAction("kill", "1873:6379")); // a container's port
        QVERIFY(n.terminated.isEmpty());
        QCoro::waitFor(n.m->handleNotificationAction("kill", "6:5000")); // gone
        QVERIFY(n.terminated.isEmpty());

        n.terminateError = KillError::cancelled();
        QCoro::waitFor(n.m->handleNotificationAction("kill", "5:5000"));
        QCOMPARE(n.terminated, QList<qint32>{5});
        QVERIFY(n.delivered.isEmpty());

        n.terminateError = KillError::failed("Operation not permitted");
        QCoro::waitFor(n.m->handleNotificationAction("kill", "5:5000"));
        QCOMPARE(n.delivered.size(), 1);
        QCOMPARE(n.delivered[0].body, QString("Operation not permitted"));
    }

    void responderNeedsAPortID() {
        QStringList handled;
        NotificationResponder responder([&handled](QString action, QString portID) {
            handled << action + " " + portID;
            return QCoro::Task<>([]() -> QCoro::Task<> { co_return; }());
        });
        QCoro::waitFor(responder.didReceive("kill", {}));
        QCoro::waitFor(responder.didReceive("kill", {{"portID", 42}}));
        QVERIFY(handled.isEmpty());
        QCoro::waitFor(responder.didReceive("open", {{"portID", "7:3000"}}));
        QCOMPARE(handled, QStringList{"open 7:3000"});
    }
};

QTEST_MAIN(TestNotifications)
#include "tst_notifications.moc"
