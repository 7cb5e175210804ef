/*
 * Drives a PortRowView by mouse, keyboard, menu entries and data updates, and checks its kill
 * state, texts, menu titles and clipboard results. RowFixture builds the row's data with callbacks
 * that lead into FakeActions and a desktop that comes from FakeDesktop, so a click ends up as a
 * recorded call and not as a real kill. The answer travels back through a coroutine after 100 ms,
 * which leaves time to observe the state in between. An outcome must be queued before the click
 * that starts its action, and a changed timing must be set before the row is made.
 */
#include "platform/SymbolImages.h"
#include "support/Containers.h"
#include "support/FakeDesktop.h"
#include "ui/PortRowView.h"

#include <QClipboard>
#include <QCoroTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPushButton>
#include <QTest>
#include <QTextDocument>
#include <QToolButton>
#include <deque>

using namespace std::chrono_literals;

namespace {
// Stands in for the monitor's kill and the container actions: records each call and answers after a
// short while with the queued outcome.
struct FakeActions {
    QList<bool> kills;
    QList<DockerAction> dockerActions;
    int unitStops = 0;
    KillResult killResult;
    // A default-constructed std::expected<void, E> holds success, so a test sets this only when it
    // wants a failure.
    std::expected<void, DockerError> dockerResult;
    std::expected<void, QString> unitResult;

    // A QCoro::Task starts running when called, so the call is recorded before kill() returns to
    // the row. That is why the tests can compare the recorded calls directly after a click,
    // without waiting.
    static QCoro::Task<KillResult> kill(FakeActions* self, bool force) {
        self->kills.append(force);
        // Copied before the sleep: changing killResult while a kill is under way affects only the
        // next one. After the sleep only this copy is used, so self is not touched if the test has
        // ended in the meantime.
        const KillResult result = self->killResult;
        co_await QCoro::sleepFor(100ms);
        co_return result;
    }
    static QCoro::Task<std::expected<void, QString>> stopUnit(FakeActions* self) {
        ++self->unitStops;
        const auto result = self->unitResult;
        co_await QCoro::sleepFor(100ms);
        co_return result;
    }
    static QCoro::Task<std::expected<void, DockerError>> docker(FakeActions* self, DockerAction action) {
        self->dockerActions.append(action);
        const auto result = self->dockerResult;
        co_await QCoro::sleepFor(100ms);
        co_return result;
    }
};

// Short names for the shared containers. By the menus expected below, compose belongs to the
// project shop as its service redis, while bare has no entry for a project.
const DockerContainer& compose = composeRedis;
const DockerContainer& bare = bareMailpit;

// Holds a row together with what it acts on. Members are destroyed in reverse order, so row,
// declared after actions and desktop, goes before them. The callbacks made in data() capture this,
// so a fixture has to stay where it was created for as long as its row lives.
struct RowFixture {
    FakeActions actions;
    FakeDesktop desktop;
    int hidden = 0;
    std::unique_ptr<PortRowView> row;

    // Fills in what the rows have in common, and callers change single fields before passing the
    // result to make(). The presentation is the same whatever the port is: unitRow() also gets the
    // shop-web folder, which is why that folder appears in its expected menu.
    PortRowData data(ListeningPort port, ServiceInfo service, std::optional<DockerBinding> docker = {}) {
        PortRowData d;
        d.port = std::move(port);
        d.service = std::move(service);
        d.presentation = {"node",
                          symbolImage("globe"),
                          QString("/usr/bin/node"),
                          QDir::homePath() + "/Projects/shop-web",
                          QString("node server.js"),
                          {}};
        d.onKill = [this](bool force) { return FakeActions::kill(&actions, force); };
        d.docker = std::move(docker);
        d.onDocker = [this](DockerAction a) { return FakeActions::docker(&actions, std::move(a)); };
        d.onStopUnit = [this] { return FakeActions::stopUnit(&actions); };
        // One container gives the singular "(1 container)" in the compose menu;
        // contextMenuActsAtOnce() raises it to 3 for the plural.
        d.projectContainerCount = 1;
        d.onHide = [this] { ++hidden; };
        return d;
    }
    // The passing states at a tenth or so of their real length, so the tests wait milliseconds.
    RowTimings timings{500ms, 500ms, 600ms};

    // Replaces the current row, so a reference returned earlier ends with the next call. The
    // timings are handed over here, before the first click, and a test that wants other values
    // must change them before calling this.
    PortRowView& make(PortRowData d) {
        row = std::make_unique<PortRowView>(std::move(d), desktop.desktop());
        row->setTimings(timings);
        row->resize(420, 50);
        row->show();
        return *row;
    }
    PortRowView& web() {
        return make(data({4312, "node", "dev", 3000, "127.0.0.1", IPVersion::v4},
                         {ServiceKind::http, QUrl("http://localhost:3000")}));
    }
    PortRowView& database() {
        return make(data({812, "postgres", "dev", 5432, "127.0.0.1", IPVersion::v4},
                         {ServiceKind::postgres, QUrl("postgresql://localhost:5432")}));
    }
    // The service without a URL: nothing can be opened, and a copy has to fall back to host and
    // port.
    PortRowView& memcached() {
        return make(data({99, "memcached", "dev", 11211, "127.0.0.1", IPVersion::v4},
                         {ServiceKind::memcached, std::nullopt}));
    }
    // Uses the container's first port, so it needs at least one. The host port becomes the
    // listening port, while the container port goes into the binding. The redis service is set for
    // both containers, which is why the menu of bare offers "Copy URL" too.
    PortRowView& container(const DockerContainer& c) {
        return make(data({1873, "docker-proxy", "root", c.ports[0].hostPort, "*", IPVersion::v4},
                         {ServiceKind::redis, QUrl("redis://localhost:6379")},
                         DockerBinding{c, c.ports[0].containerPort}));
    }

    // A database that systemd runs, as postgresql's Debian unit names it.
    PortRowView& unitRow(bool startedAgain = false) {
        PortRowData d = data({812, "postgres", "postgres", 5432, "127.0.0.1", IPVersion::v4},
                             {ServiceKind::postgres, QUrl("postgresql://localhost:5432")});
        d.unit = SystemdUnit{"postgresql@15-main.service", {}};
        d.startedAgain = startedAgain;
        return make(std::move(d));
    }

    // Asks the row for its kill control at each click instead of keeping a pointer, so the second
    // click of a pair lands on whatever control the first one put there.
    void click(Qt::KeyboardModifiers modifiers = {}) {
        QTest::mouseClick(row->killControl(), Qt::LeftButton, modifiers);
    }
    // The kill button, then "Confirm" in its place.
    void confirm() {
        click();
        click();
    }
};

using Case = KillState::Case;

// Reduces a menu to its titles, with a dash for an entry without one, so that one list comparison
// covers wording, order and the places of the separators.
QStringList titles(const QList<RowMenuItem>& items) {
    QStringList list;
    for (const auto& item : items)
        list << (item.title.isEmpty() ? "—" : item.title);
    return list;
}
} // namespace

// Qt Test runs each private slot as a test, and a slot ending in _data supplies the rows for its
// namesake. Each test builds its own fixture, but the clipboard belongs to the whole process and
// keeps its text from one test to the next.
class TestPortRowView : public QObject {
    Q_OBJECT
private slots:
    // A process chooses its own name; markup in it must show as the characters it is.
    void tooltipShowsProcessTextLiterally() {
        // The name ends in an unclosed HTML comment. Unescaped, the bold tags would vanish and the
        // comment would take the following lines with it.
        RowFixture f;
        auto data = f.data({4312, "<b>sshd</b><!--", "dev", 3000, "127.0.0.1", IPVersion::v4},
                           {ServiceKind::http, QUrl("http://localhost:3000")});
        data.presentation.executablePath = std::nullopt;
        f.make(std::move(data));
        QTextDocument shown;
        shown.setHtml(f.row->toolTip());
        // Qt decides by this same test whether a tooltip is drawn as rich text. If it said no, the
        // escaped characters would show as raw entities.
        QVERIFY(Qt::mightBeRichText(f.row->toolTip()));
        const QStringList lines = shown.toPlainText().split(u'\n');
        QCOMPARE(lines.first(), QString("<b>sshd</b><!--"));
        QVERIFY(lines.size() > 2); // nothing after the name was swallowed
    }

    void confirmationRevertsAfterItsTime() {
        RowFixture f;
        f.web();
        f.click();
        QCOMPARE(f.row->killState().kind, Case::confirming);
        QCOMPARE(qobject_cast<QPushButton*>(f.row->killControl())->text(), QString("Confirm"));
        QElapsedTimer clock;
        clock.start();
        QTRY_COMPARE_WITH_TIMEOUT(f.row->killState().kind, Case::idle, 5000);
        // The clock starts only after the click, so it can read somewhat less than the 500 ms set
        // in the fixture; 400 leaves room for that and still catches a revert that comes at once.
        QVERIFY2(clock.elapsed() >= 400, qPrintable(QString::number(clock.elapsed())));
        QVERIFY(f.actions.kills.isEmpty());
    }

    // Checks the defaults of RowTimings, which make() replaces with short ones in the other tests.
    void realTimingsAreThoseOfTheRow() {
        const RowTimings real;
        QCOMPARE(real.confirmation, 3000ms);
        QCOMPARE(real.failure, 4000ms);
        QCOMPARE(real.copied, 1200ms);
    }

    void confirmKills_data() {
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("force");
        QTest::newRow("plain click terminates") << int(Qt::NoModifier) << false;
        QTest::newRow("Alt held kills") << int(Qt::AltModifier) << true;
    }
    // The first click never carries a modifier; only the confirming one decides. With Alt on the
    // second click the recorded list is {true}, without it {false}.
    void confirmKills() {
        QFETCH(int, modifiers);
        QFETCH(bool, force);
        RowFixture f;
        f.web();
        f.click();
        f.click(Qt::KeyboardModifiers(modifiers)); // the same spot, now "Confirm"
        QCOMPARE(f.actions.kills, QList<bool>{force});
        // Visible because the fake takes 100 ms to answer; the row becomes idle only once that
        // answer is in.
        QCOMPARE(f.row->killState().kind, Case::killing);
        QTRY_COMPARE(f.row->killState().kind, Case::idle);
        QTest::qWait(int(f.timings.confirmation.count()) +
                     200); // the stopped revert timer does nothing later
        QCOMPARE(f.row->killState().kind, Case::idle);
    }

    void failureShowsForItsTimeAndANewClickReArms() {
        RowFixture f;
        f.actions.killResult = std::unexpected(KillError::stillRunning());
        f.web();
        f.confirm();
        QTRY_COMPARE(f.row->killState().kind, Case::failed);
        QCOMPARE(f.row->killState().message, QString("Still running. Right-click to Force Kill"));
        QTRY_COMPARE_WITH_TIMEOUT(f.row->killState().kind, Case::idle, 5000);

        f.confirm();
        QTRY_COMPARE(f.row->killState().kind, Case::failed);
        f.click(); // replaces the message by a new confirmation at once
        QCOMPARE(f.row->killState().kind, Case::confirming);
    }

    // A second failure while the first is on view shows for its whole time, not what was left of the first.
    void aSecondFailureRestartsItsTime() {
        RowFixture f;
        // Set before web(), since make() passes the timings on. The long time keeps the first
        // failure on view when the second kill starts.
        f.timings.failure = 1500ms;
        f.actions.killResult = std::unexpected(KillError::stillRunning());
        f.web();
        f.confirm();
        QTRY_COMPARE(f.row->killState().kind, Case::failed);
        QElapsedTimer clock;
        clock.start();
        // The first failure would run out at about 1500 ms. The second is confirmed at 700 and
        // answered at about 800, so it should last until about 2300.
        QTest::qWait(700);
        f.confirm();
        QTRY_COMPARE(f.row->killState().kind, Case::failed); // the second kill has answered
        const qint64 secondAt = clock.elapsed();
        QTRY_COMPARE_WITH_TIMEOUT(f.row->killState().kind, Case::idle, 6000);
        // Had the first failure's timer run on, the row would turn idle only about 700 ms after
        // secondAt. A full second showing takes 1500, and 1300 allows for some timer slack.
        QVERIFY2(clock.elapsed() >= secondAt + 1300,
                 qPrintable(QString("%1 %2").arg(secondAt).arg(clock.elapsed())));
    }

    void cancelledPromptReturnsSilently() {
        RowFixture f;
        f.actions.killResult = std::unexpected(KillError::cancelled());
        f.web();
        f.confirm();
        // Compares the whole state with a default one, so a message left behind would fail the
        // test as well as a wrong kind.
        QTRY_COMPARE(f.row->killState(), KillState{});
    }

    void keyboardKillConfirmsThenKills() {
        RowFixture f;
        f.web();
        // The argument is force, the same flag that ends up in the recorded kills.
        f.row->killFromKeyboard(false);
        QCOMPARE(f.row->killState().kind, Case::confirming);
        f.row->killFromKeyboard(false);
        QCOMPARE(f.row->killState().kind, Case::killing);
        f.row->killFromKeyboard(false); // while it runs: nothing
        QCOMPARE(f.actions.kills, QList<bool>{false});
    }

    void aFailedOpenShowsInTheRow() {
        RowFixture f;
        f.desktop.openFailure = "No application could open http://localhost:3000";
        f.web();
        QTest::mouseClick(f.row->openButton(), Qt::LeftButton);
        QCOMPARE(f.desktop.opened, QList<QUrl>{QUrl("http://localhost:3000")});
        // A failed open uses the same state as a failed kill, so it shows its message in the same
        // way and also returns to idle by itself.
        QCOMPARE(f.row->killState(),
                 (KillState{Case::failed, "No application could open http://localhost:3000"}));
        QTRY_COMPARE(f.row->killState().kind, Case::idle);
    }

    // A postgresql address is copied instead of opened. A service with no address at all does
    // neither.
    void returnCopiesWhatNothingOpens() {
        RowFixture f;
        f.database();
        f.row->openService();
        QVERIFY(f.desktop.opened.isEmpty());
        QCOMPARE(QGuiApplication::clipboard()->text(), QString("postgresql://localhost:5432"));
        QVERIFY(f.row->justCopied());

        RowFixture none;
        none.memcached();
        // The first half left the database address on the clipboard; without clearing it the last
        // check could not tell that nothing was copied.
        QGuiApplication::clipboard()->clear();
        none.row->openService();
        QVERIFY(QGuiApplication::clipboard()->text().isEmpty());
    }

    void copyFeedbackLastsAndRestarts() {
        RowFixture f;
        f.memcached();
        QVERIFY(f.row->openButton()->icon().isNull()); // no address: nothing to see
        f.row->copyAddress();
        QCOMPARE(QGuiApplication::clipboard()->text(), QString("localhost:11211"));
        QVERIFY(f.row->justCopied());
        QVERIFY(!f.row->openButton()->icon().isNull()); // the check mark shows in the button's place

        // The copied time is 600 ms. Without a restart the feedback would end at 600 and be gone
        // at the check at 800; restarted at 400, it lasts until about 1000.
        QTest::qWait(400);
        f.row->copyAddress(); // restarts its time
        QTest::qWait(400);
        QVERIFY(f.row->justCopied());
        QTRY_VERIFY_WITH_TIMEOUT(!f.row->justCopied(), 2000);
        QVERIFY(f.row->openButton()->icon().isNull());
    }

    void redrawsOnlyWhenWhatItShowsChanges() {
        RowFixture f;
        f.web();
        // An icon built anew gets another cache key, so an unchanged key shows that the button's
        // icon was left alone.
        const qint64 icon = f.row->openButton()->icon().cacheKey();
        PortRowData selected = f.row->data();
        selected.isSelected = true;
        f.row->update(selected);
        QCOMPARE(f.row->openButton()->icon().cacheKey(), icon); // nothing it shows changed

        PortRowData reclassified = f.row->data();
        reclassified.service = {ServiceKind::memcached, std::nullopt};
        f.row->update(reclassified);
        QVERIFY(f.row->openButton()->icon().isNull());
        // Without a URL both "Open" and "Copy URL" drop out, which moves "Copy PID" to the top.
        QCOMPARE(f.row->contextMenuItems().first().title, QString("Copy PID"));
    }

    void containerControlDownsTheService() {
        RowFixture f;
        f.container(compose);
        QCOMPARE(f.row->killControl()->accessibleName(), QString("Down redis"));
        QVERIFY(f.row->killControl()->toolTip().contains("right-click for the whole project"));
        f.click();
        QCOMPARE(qobject_cast<QPushButton*>(f.row->killControl())->text(), QString("Down"));
        QCOMPARE(f.row->killControl()->accessibleName(), QString("Confirm down"));
        // Early enough, as the outcome is read only when the confirming click below calls
        // docker().
        f.actions.dockerResult = std::unexpected(DockerError::failed("Error response from daemon: boom"));
        f.click();
        QCOMPARE(f.actions.dockerActions, QList<DockerAction>{DockerAction::downService("shop", "redis")});
        QTRY_COMPARE(f.row->killState(), (KillState{Case::failed, "Error response from daemon: boom"}));
    }

    // A unit's row stops the unit first; Alt at the confirmation, or the menu, kills its process.
    void aUnitRowStopsItsUnit() {
        RowFixture f;
        f.unitRow();
        // The control's name leaves out the ".service" suffix, while the tooltip gives the unit's
        // full name.
        QCOMPARE(f.row->killControl()->accessibleName(), QString("Stop postgresql@15-main"));
        QVERIFY(f.row->toolTip().contains("systemd unit postgresql@15-main.service"));
        f.click();
        QCOMPARE(qobject_cast<QPushButton*>(f.row->killControl())->text(), QString("Stop"));
        QCOMPARE(f.row->killControl()->accessibleName(), QString("Confirm stop"));
        f.actions.unitResult =
            std::unexpected(QString("systemd refused to stop postgresql@15-main: Access denied"));
        f.click();
        QCOMPARE(f.actions.unitStops, 1);
        QVERIFY(f.actions.kills.isEmpty());
        QTRY_COMPARE(f.row->killState(),
                     (KillState{Case::failed, "systemd refused to stop postgresql@15-main: Access denied"}));

        // A unit that came back after a kill: the tooltip says so, and Alt on the confirming click
        // goes to the process with force, leaving the unit's stop uncalled.
        RowFixture g;
        g.unitRow(true);
        QVERIFY(g.row->toolTip().contains("Started again by systemd after a kill"));
        g.click();
        g.click(Qt::AltModifier);
        QCOMPARE(g.actions.unitStops, 0);
        QCOMPARE(g.actions.kills, QList<bool>{true});
    }

    // The expected menus in full, one per kind of row. Container rows have neither folder nor
    // "Hide" entries, and their kill entries name the Docker backend with the PID 1873 that
    // container() sets.
    void contextMenus_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QStringList>("items");
        QTest::newRow("plain") << "plain"
                               << QStringList{"Open http://localhost:3000",
                                              "Copy URL",
                                              "Copy PID",
                                              "Copy host:port",
                                              "Reveal in File Manager",
                                              "Open Folder shop-web",
                                              "Copy Folder Path",
                                              "—",
                                              "Hide node",
                                              "—",
                                              "Kill (SIGTERM)",
                                              "Force Kill (SIGKILL)"};
        QTest::newRow("compose") << "compose"
                                 << QStringList{"Down redis",
                                                "Down project shop (1 container)",
                                                "—",
                                                "Copy URL",
                                                "Copy PID",
                                                "Copy host:port",
                                                "Reveal in File Manager",
                                                "—",
                                                "Kill Docker backend (PID 1873)",
                                                "Force Kill Docker backend"};
        // "Hide" names postgres here although the shared presentation says "node", and "Open" is
        // missing because nothing opens a postgresql address.
        QTest::newRow("unit") << "unit"
                              << QStringList{"Stop postgresql@15-main",
                                             "—",
                                             "Copy URL",
                                             "Copy PID",
                                             "Copy host:port",
                                             "Reveal in File Manager",
                                             "Open Folder shop-web",
                                             "Copy Folder Path",
                                             "—",
                                             "Hide postgres",
                                             "—",
                                             "Kill (SIGTERM)",
                                             "Force Kill (SIGKILL)"};
        QTest::newRow("bare") << "bare"
                              << QStringList{"Stop mailpit",
                                             "—",
                                             "Copy URL",
                                             "Copy PID",
                                             "Copy host:port",
                                             "Reveal in File Manager",
                                             "—",
                                             "Kill Docker backend (PID 1873)",
                                             "Force Kill Docker backend"};
    }
    void contextMenus() {
        QFETCH(QString, kind);
        QFETCH(QStringList, items);
        RowFixture f;
        // A kind other than "plain" or "unit" gives a container row, and of those only "compose"
        // selects the compose container.
        if (kind == "plain")
            f.web();
        else if (kind == "unit")
            f.unitRow();
        else
            f.container(kind == "compose" ? compose : bare);
        QCOMPARE(titles(f.row->contextMenuItems()), items);
    }

    // Menu entries act without the confirmation that the kill control asks for: "Force Kill" goes
    // straight from idle to killing.
    void contextMenuActsAtOnce() {
        RowFixture f;
        f.web();
        auto items = f.row->contextMenuItems();
        // Returns a copy of the entry, as a lambda's deduced return type drops the reference. The
        // list is taken once, so the later entries are run from the menu as it was before the
        // first.
        auto find = [&](const QString& title) {
            return *std::find_if(items.begin(), items.end(), [&](auto& i) { return i.title == title; });
        };
        find("Copy host:port").run();
        QCOMPARE(QGuiApplication::clipboard()->text(), QString("localhost:3000"));
        find("Hide node").run();
        QCOMPARE(f.hidden, 1);
        find("Open Folder shop-web").run();
        QCOMPARE(f.desktop.folders, QStringList{QDir::homePath() + "/Projects/shop-web"});
        find("Force Kill (SIGKILL)").run();
        QCOMPARE(f.actions.kills, QList<bool>{true});
        QCOMPARE(f.row->killState().kind, Case::killing);

        RowFixture plural;
        plural.container(compose);
        PortRowData d = plural.row->data();
        // Only the count changes, from 1 to 3, and the entry after "Down redis" must follow it
        // into the plural once update() has run.
        d.projectContainerCount = 3;
        plural.row->update(d);
        QCOMPARE(plural.row->contextMenuItems()[1].title, QString("Down project shop (3 containers)"));
    }
};

// Supplies main() with the application object that widgets need. The moc output is included after
// it because the Q_OBJECT class is defined in a source file and not in a header.
QTEST_MAIN(TestPortRowView)
#include "tst_portrowview.moc"
