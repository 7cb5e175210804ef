#include "monitor/MonitorFixture.h"
#include "platform/LoginItem.h"
#include "support/Containers.h"
#include "support/FakeDesktop.h"
#include "ui/AboutDialog.h"
#include "ui/CountBadge.h"
#include "ui/PanelView.h"
#include "ui/SettingsMenu.h"

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTest>

using Ports = QList<ListeningPort>;

namespace {
Ports numbered(int count) {
    Ports ports;
    for (int i = 0; i < count; ++i)
        ports.append(makePort(100 + i, quint16(7000 + i), "svc"));
    return ports;
}

// A shown panel over a monitor whose pass returns the given ports.
struct PanelFixture {
    MonitorFixture f;
    FakeScanner scanner;
    FakeOutside outside;
    FakeDesktop desktop;
    std::unique_ptr<PortMonitor> m;
    std::unique_ptr<PanelView> panel;
    QList<DockerAction> dockerActions;
    std::optional<DockerError> dockerError;

    explicit PanelFixture(Ports ports) {
        scanner.answers = {std::move(ports)};
        m = f.monitor(scanner, outside);
        QCoro::waitFor(m->scan());
        panel = std::make_unique<PanelView>(*m, desktop.desktop());
        panel->runDockerAction = [this](DockerAction a) { return recordAction(this, std::move(a)); };
        panel->show();
        QTRY_VERIFY(!m->isScanning()); // the pass that opening the panel started
        panel->searchField()->setFocus();
    }
    QLineEdit* search() const { return panel->searchField(); }
    void key(int key, Qt::KeyboardModifiers modifiers = {}) {
        QTest::keyClick(search(), Qt::Key(key), modifiers);
    }
    // Sends one key press and tells whether the field saw it.
    bool reachesField(int key) {
        QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
        QCoreApplication::sendEvent(search(), &event);
        return !event.isAccepted();
    }

private:
    static QCoro::Task<std::expected<void, DockerError>> recordAction(PanelFixture* self,
                                                                      DockerAction action) {
        self->dockerActions.append(action);
        if (self->dockerError) co_return std::unexpected(*self->dockerError);
        co_return std::expected<void, DockerError>{};
    }
};

QStringList menuTitles(QMenu* menu) {
    QStringList titles;
    for (QAction* action : menu->actions())
        titles << (action->isSeparator() ? "—" : action->text());
    return titles;
}
} // namespace

class TestPanelView : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        static QTemporaryDir config;
        qputenv("XDG_CONFIG_HOME",
                config.path().toUtf8()); // the autostart folder and settings of this test only
    }

    void arrowsMoveTheSelectionWithoutWrapping() {
        PanelFixture p(numbered(3));
        const QStringList ids = p.panel->rowIDs();
        p.key(Qt::Key_Down);
        QCOMPARE(p.panel->selectedID(), std::optional(ids[0]));
        p.key(Qt::Key_Down);
        p.key(Qt::Key_Down);
        p.key(Qt::Key_Down);
        QCOMPARE(p.panel->selectedID(), std::optional(ids[2]));
        p.key(Qt::Key_Escape);
        QCOMPARE(p.panel->selectedID(), std::nullopt);
        p.key(Qt::Key_Up);
        QCOMPARE(p.panel->selectedID(), std::optional(ids[2]));
        QVERIFY(p.panel->row(ids[2])->data().isSelected);
    }

    void nextSelection_data() {
        QTest::addColumn<QString>("current");
        QTest::addColumn<int>("delta");
        QTest::addColumn<QString>("next");
        QTest::newRow("down from none") << "" << 1 << "a";
        QTest::newRow("up from none") << "" << -1 << "c";
        QTest::newRow("gone row, down") << "x" << 1 << "a";
        QTest::newRow("down") << "a" << 1 << "b";
        QTest::newRow("down at the end") << "c" << 1 << "c";
        QTest::newRow("up at the start") << "a" << -1 << "a";
    }
    void nextSelection() {
        QFETCH(QString, current);
        QFETCH(int, delta);
        QFETCH(QString, next);
        const auto cur = current.isEmpty() ? std::nullopt : std::optional(current);
        QCOMPARE(PanelView::nextSelectionID(cur, delta, {"a", "b", "c"}), std::optional(next));
        QCOMPARE(PanelView::nextSelectionID(cur, delta, {}), std::nullopt);
    }

    void returnOpensTheSelectedRowOnly() {
        PanelFixture p({makePort(1, 3000)});
        QSignalSpy returnPressed(p.search(), &QLineEdit::returnPressed);
        p.key(Qt::Key_Return);
        QCOMPARE(returnPressed.count(), 1); // no selection: the field has it
        QCOMPARE(p.panel->openRequest(), 0);
        p.key(Qt::Key_Down);
        p.key(Qt::Key_Return);
        QCOMPARE(returnPressed.count(), 1);
        QCOMPARE(p.panel->openRequest(), 1);
        QCOMPARE(p.desktop.opened, QList<QUrl>{QUrl("http://localhost:3000")});
    }

    void escapeClearsSelectionThenSearchThenPassesOn() {
        PanelFixture p(numbered(2));
        QTest::keyClicks(p.search(), "svc");
        p.key(Qt::Key_Down);
        QVERIFY(p.panel->selectedID());
        QVERIFY(!p.reachesField(Qt::Key_Escape));
        QCOMPARE(p.panel->selectedID(), std::nullopt);
        QCOMPARE(p.m->searchText(), QString("svc"));
        QVERIFY(!p.reachesField(Qt::Key_Escape));
        QCOMPARE(p.m->searchText(), QString());
        QVERIFY(p.reachesField(Qt::Key_Escape));
    }

    void typingClearsTheSelection() {
        PanelFixture p(numbered(2));
        p.key(Qt::Key_Down);
        QTest::keyClicks(p.search(), "7");
        QCOMPARE(p.panel->selectedID(), std::nullopt);
        p.key(Qt::Key_Return);
        QCOMPARE(p.panel->openRequest(), 0);
    }

    void controlBackspaceTwiceKillsTheSelectedRow() {
        PanelFixture p({makePort(1, 4000)});
        QTest::keyClicks(p.search(), "40");
        p.key(Qt::Key_Backspace, Qt::ControlModifier); // no selection: the field deletes the word
        QCOMPARE(p.search()->text(), QString());
        QCOMPARE(p.panel->killRequest(), 0);

        p.key(Qt::Key_Down);
        const QString id = *p.panel->selectedID();
        p.key(Qt::Key_Backspace, Qt::ControlModifier);
        QCOMPARE(p.panel->killRequest(), 1);
        QCOMPARE(p.panel->row(id)->killState().kind, KillState::Case::confirming);
        p.key(Qt::Key_Backspace); // without Ctrl: the field's own Backspace
        QCOMPARE(p.panel->killRequest(), 1);
    }

    void controlCCopiesTheSelectedRowsAddress() {
        PanelFixture p({makePort(1, 5432, "postgres")});
        QGuiApplication::clipboard()->clear();
        p.key(Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(p.panel->copyRequest(), 0);
        p.key(Qt::Key_Down);
        p.key(Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(p.panel->copyRequest(), 1);
        QCOMPARE(QGuiApplication::clipboard()->text(), QString("postgresql://localhost:5432"));
    }

    void selectionOfAVanishedRowIsCleared() {
        PanelFixture p(numbered(2));
        p.key(Qt::Key_Down);
        p.scanner.answers = {numbered(2).mid(1)};
        QCoro::waitFor(p.m->scan());
        QTRY_COMPARE(p.panel->selectedID(), std::nullopt);
    }

    void rowsComeAndGoWithATransition() {
        PanelFixture p(numbered(2));
        p.scanner.answers = {numbered(3).mid(1)}; // the first goes, a third comes
        QCoro::waitFor(p.m->scan());
        QTRY_COMPARE(p.panel->rowIDs().size(), 2);
        QVERIFY(!p.panel->row("100:7000"));
        QVERIFY(p.panel->row("102:7002"));
        // The leaving row slides out in its place before it is removed.
        QCOMPARE(p.panel->findChildren<PortRowView*>().size(), 3);
        QVERIFY(p.panel->row("102:7002")->graphicsEffect()); // arriving: still see-through
        QTRY_COMPARE(p.panel->findChildren<PortRowView*>().size(), 2);
        QTRY_VERIFY(!p.panel->row("102:7002")->graphicsEffect());
    }

    void countBadge() {
        QCOMPARE(PanelView::countBadgeText(3, 12, true), QString("3 of 12"));
        QCOMPARE(PanelView::countBadgeText(12, 12, false), QString("12"));
        PanelFixture p(numbered(3));
        QCOMPARE(p.panel->countBadge()->text(), QString("3"));
        QTest::keyClicks(p.search(), "7001");
        QCOMPARE(p.panel->countBadge()->text(), QString("1 of 3"));
        p.m->setSearchText("   ");
        QCOMPARE(p.panel->countBadge()->text(), QString("3"));
    }

    void emptyStates() {
        PanelFixture p({});
        QCOMPARE(p.panel->emptyStateTitle(), QString("No listening services"));
        p.m->setSearchText("  "); // not trimmed for this test
        QCOMPARE(p.panel->emptyStateTitle(), QString("No matches"));
        PanelFixture q(numbered(1));
        QCOMPARE(q.panel->emptyStateTitle(), QString());
        QTest::keyClicks(q.search(), "nothing here");
        QCOMPARE(q.panel->emptyStateTitle(), QString("No matches"));
    }

    void listHeightFollowsTheRows() {
        PanelFixture three(numbered(3));
        int rows = 0;
        for (const QString& id : three.panel->rowIDs())
            rows += three.panel->row(id)->sizeHint().height();
        // The rows, two gaps of 2 points and 6 points of inset above and below.
        QCOMPARE(three.panel->list()->height(), rows + 2 * 2 + 2 * 6);
        PanelFixture twenty(numbered(20));
        QCOMPARE(twenty.panel->list()->height(), 480);
    }

    // A pass that changes the ports, their services and the containers is one change to the panel.
    void onePassIsOneReload() {
        PanelFixture p(numbered(2));
        p.scanner.answers = {Ports{makePort(100, 7000, "svc"), makePort(1873, 6379, "docker-proxy")}};
        p.outside.containers = {composeRedis};
        QSignalSpy reloads(p.panel.get(), &PanelView::reloaded);
        QCoro::waitFor(p.m->scan());
        QVERIFY(p.m->dockerBinding(makePort(1873, 6379, "docker-proxy"))); // containers came with the pass
        QCOMPARE(reloads.count(), 1);
        QCoro::waitFor(p.m->scan()); // nothing changed: nothing to redraw
        QCOMPARE(reloads.count(), 1);
    }

    void containerActionsRescanOnlyOnSuccess() {
        PanelFixture p({makePort(1873, 6379, "docker-proxy")});
        p.outside.containers = {{"b24f", "shop-redis-1", "shop", "redis", {{6379, 6379}}}};
        QCoro::waitFor(p.m->scan());
        QTRY_VERIFY(p.panel->row("1873:6379") && p.panel->row("1873:6379")->data().docker);
        PortRowView* row = p.panel->row("1873:6379");

        p.dockerError = DockerError::failed("boom");
        const int before = p.scanner.calls;
        row->performDockerAction(DockerAction::downProject("shop"));
        QTRY_COMPARE(row->killState().kind, KillState::Case::failed);
        QTest::qWait(400);
        QCOMPARE(p.scanner.calls, before);

        p.dockerError.reset();
        QElapsedTimer clock;
        clock.start();
        row->performDockerAction(DockerAction::downProject("shop"));
        QTRY_COMPARE(p.scanner.calls, before + 1);
        QVERIFY2(clock.elapsed() >= 200 && clock.elapsed() < 2000,
                 qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(p.dockerActions.size(), 2);
    }

    void settingsMenuItems() {
        PanelFixture p(numbered(1));
        SettingsMenu* menu = p.panel->settingsMenu();
        menu->rebuild();
        QCOMPARE(menuTitles(menu),
                 (QStringList{"Launch at Login", "Notify on new ports", "Show system ports",
                              "Hide macOS services", "—", "Check for Updates…",
                              "Check for Updates Automatically", "—", "About Tidewell", "Quit Tidewell"}));
        QVERIFY(!menu->actions()[5]->isEnabled());
        QCOMPARE(menu->actions().last()->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Q));

        p.m->setHiddenProcessNames({"ruby", "node", "postgres"});
        menu->rebuild();
        QAction* hidden = menu->actions()[4];
        QCOMPARE(hidden->text(), QString("Hidden Processes (3)"));
        QCOMPARE(menuTitles(hidden->menu()),
                 (QStringList{"Show node", "Show postgres", "Show ruby", "—", "Show All"}));

        const int before = p.scanner.calls;
        hidden->menu()->actions()[1]->trigger();
        QCOMPARE(p.m->hiddenProcessNames(), (QSet<QString>{"node", "ruby"}));
        QTRY_COMPARE(p.scanner.calls, before + 1);
        menu->rebuild();
        menu->actions()[4]->menu()->actions().last()->trigger();
        QVERIFY(p.m->hiddenProcessNames().isEmpty());
        QVERIFY(p.f.settings()->value("hiddenProcessNames").toStringList().isEmpty());
        QTRY_COMPARE(p.scanner.calls, before + 2);
    }

    void notifyToggleWritesTheStore() {
        PanelFixture p(numbered(1));
        SettingsMenu* menu = p.panel->settingsMenu();
        menu->rebuild();
        menu->actions()[1]->trigger();
        QCOMPARE(p.f.settings()->value("notifyOnNewPorts").toBool(), true);
        menu->rebuild();
        QVERIFY(menu->actions()[1]->isChecked());
    }

    void launchAtLoginFollowsTheAutostartFolder() {
        PanelFixture p(numbered(1));
        p.panel->setLaunchAtLogin(true);
        QVERIFY(p.panel->launchAtLogin());
        QVERIFY(QFile::exists(LoginItem::autostartPath()));
        p.panel->setLaunchAtLogin(false);
        QVERIFY(!QFile::exists(LoginItem::autostartPath()));

        // A folder that cannot be made (a file stands in its way): the toggle flips back.
        const QByteArray saved = qgetenv("XDG_CONFIG_HOME");
        QTemporaryDir dir;
        QFile blocker(dir.filePath("config"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        qputenv("XDG_CONFIG_HOME", dir.filePath("config").toUtf8());
        p.panel->setLaunchAtLogin(true);
        QVERIFY(!p.panel->launchAtLogin());
        qputenv("XDG_CONFIG_HOME", saved);
    }

    void aboutShowsTheCredits() {
        PanelFixture p(numbered(1));
        SettingsMenu* menu = p.panel->settingsMenu();
        menu->rebuild();
        menu->actions()[8]->trigger();
        auto findAbout = [] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* dialog = qobject_cast<AboutDialog*>(w); dialog && dialog->isVisible())
                    return dialog;
            return static_cast<AboutDialog*>(nullptr);
        };
        QTRY_VERIFY(findAbout());
        AboutDialog* about = findAbout();
        QCOMPARE(about->findChild<QLabel*>("credits")->text(),
                 QString("Shows every process listening on a local TCP port, opens the service, and kills it "
                         "on demand."));
        QVERIFY(about->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        about->close();
    }

    void openingAndClosingTellTheMonitor() {
        PanelFixture p(numbered(1));
        QVERIFY(p.m->isPanelVisible());
        p.panel->hide();
        QVERIFY(!p.m->isPanelVisible());
    }
};

QTEST_MAIN(TestPanelView)
#include "tst_panelview.moc"
