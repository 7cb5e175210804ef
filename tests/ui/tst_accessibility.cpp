#include "PanelFixture.h"
#include "ui/Accessibility.h"
#include "ui/CountBadge.h"
#include "ui/KindChip.h"
#include "ui/SettingsMenu.h"

#include <QAccessible>
#include <QApplication>
#include <QContextMenuEvent>
#include <QLabel>
#include <QMenu>
#include <QToolButton>

using namespace std::chrono_literals;

namespace {
// What a screen reader would have heard: each event's kind and the object it is about.
struct Heard {
    QAccessible::Event type;
    QObject* object;
};
QList<Heard> heard;
QStringList spoken; // the announcements, in order
void listen(QAccessibleEvent* event) {
    heard.append({event->type(), event->object()});
    if (event->type() == QAccessible::ObjectShow && event->object()->objectName() == u"announcement")
        spoken.append(static_cast<QLabel*>(event->object())->text());
}

QAccessibleInterface* face(QObject* object) {
    return QAccessible::queryAccessibleInterface(object);
}

// A panel with an HTTP row (7000) and a plain TCP row without an address (7001), and whatever else
// the test gives.
struct AccessibleFixture : PanelFixture {
    explicit AccessibleFixture(Ports more = {}) : PanelFixture(numbered(2) + more) {
        outside.httpPorts = {7000};
        m->terminate = [this](ListeningPort, bool force) { return record(this, force); };
        QCoro::waitFor(m->scan());
        heard.clear();
        spoken.clear();
    }
    QList<bool> kills;
    KillError killError = KillError::failed("Operation not permitted");
    PortRowView* row(int i) const { return panel->row(panel->rowIDs().at(i)); }
    QString announced() const { return panel->announcementLine()->text(); }
    bool alerted() const {
        return std::any_of(heard.cbegin(), heard.cend(), [&](const Heard& h) {
            return h.type == QAccessible::ObjectShow && h.object == panel->announcementLine();
        });
    }

private:
    static QCoro::Task<KillResult> record(AccessibleFixture* self, bool force) {
        self->kills.append(force);
        co_return std::unexpected(self->killError);
    }
};
} // namespace

class TestAccessibility : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        static QTemporaryDir config;
        qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
        Accessibility::setListener(listen);
    }

    // Every control a listener meets, with the role and name it is given.
    void rolesAndNames_data() {
        QTest::addColumn<QString>("control");
        QTest::addColumn<int>("role");
        QTest::addColumn<QString>("name");
        QTest::newRow("search field") << "search" << int(QAccessible::EditableText) << "Search ports";
        QTest::newRow("count badge") << "badge" << int(QAccessible::StaticText) << "2 listening ports";
        QTest::newRow("list") << "list" << int(QAccessible::List) << "Listening ports";
        QTest::newRow("row") << "row" << int(QAccessible::ListItem) << "7000, svc, HTTP";
        QTest::newRow("kind chip") << "chip" << int(QAccessible::StaticText) << "HTTP";
        QTest::newRow("open button") << "open" << int(QAccessible::Button) << "Open svc on port 7000";
        QTest::newRow("kill button") << "kill" << int(QAccessible::Button) << "Kill svc on port 7000";
        QTest::newRow("settings") << "gear" << int(QAccessible::ButtonMenu) << "Settings";
    }
    void rolesAndNames() {
        QFETCH(QString, control);
        QFETCH(int, role);
        QFETCH(QString, name);
        AccessibleFixture p;
        QObject* object = control == u"search"  ? static_cast<QObject*>(p.search())
                          : control == u"badge" ? p.panel->countBadge()
                          : control == u"list"  ? p.panel->findChild<QWidget*>("portList")
                          : control == u"row"   ? p.row(0)
                          : control == u"chip"  ? p.row(0)->findChild<KindChip*>()
                          : control == u"open"  ? p.row(0)->openButton()
                          : control == u"kill"  ? p.row(0)->killControl()
                                                : p.panel->settingsMenu()->parent();
        if (control == u"gear")
            for (auto* button : p.panel->findChildren<QToolButton*>())
                if (button->menu() == p.panel->settingsMenu()) object = button;
        QAccessibleInterface* iface = face(object);
        QVERIFY(iface);
        QCOMPARE(int(iface->role()), role);
        QVERIFY2(iface->text(QAccessible::Name).startsWith(name), qPrintable(iface->text(QAccessible::Name)));
        if (control == u"search")
            QCOMPARE(iface->text(QAccessible::Description), QString("Search port, PID, process, folder…"));
    }

    // What follows a name is plain text, and for a row only what its name does not already say: not the
    // tooltip's path, command line, PID and start on every arrow press.
    void descriptionsArePlainAndAddToTheName() {
        AccessibleFixture p;
        const QString open = face(p.row(0)->openButton())->text(QAccessible::Description);
        QVERIFY(!open.isEmpty());
        QVERIFY2(!open.contains('<'), qPrintable(open));
        QCOMPARE(face(p.row(0)->killControl())->text(QAccessible::Description),
                 QString("Kill process (click again to confirm, Alt for force kill)"));
        const QString row = face(p.row(0))->text(QAccessible::Description);
        QVERIFY2(row.startsWith("Listening on ") && !row.contains('\n') && !row.contains("PID"), qPrintable(row));
    }

    void aRowWithoutAnAddressHasNoButtonToPress() {
        AccessibleFixture p;
        QVERIFY(face(p.row(0)->openButton())->state().invisible == false);
        QVERIFY(face(p.row(1)->openButton())->state().invisible);
        // and the columns stay in line all the same
        QCOMPARE(p.row(1)->killControl()->mapTo(p.row(1), QPoint()).x(),
                 p.row(0)->killControl()->mapTo(p.row(0), QPoint()).x());
    }

    void searchingNamesTheBadgeByWhatIsShown() {
        AccessibleFixture p;
        QTest::keyClicks(p.search(), "7001");
        QCOMPARE(face(p.panel->countBadge())->text(QAccessible::Name), QString("1 of 2 ports shown"));
    }

    // Arrow keys in the search field move the selection; the row now selected is told as focused and
    // selected, with its name.
    void arrowsTellTheSelectedRow() {
        AccessibleFixture p;
        p.key(Qt::Key_Down);
        p.key(Qt::Key_Down);
        QList<QObject*> focused;
        for (const Heard& h : heard)
            if (h.type == QAccessible::Focus) focused << h.object;
        QCOMPARE(focused, (QList<QObject*>{p.row(0), p.row(1)}));
        const QAccessible::State state = face(p.row(1))->state();
        QVERIFY(state.selected && state.focused);
        QVERIFY(!face(p.row(0))->state().selected);
        QVERIFY(face(p.row(1))->text(QAccessible::Name).startsWith("7001, svc, TCP"));
        QCOMPARE(p.panel->focusWidget(), p.search()); // the typing stays in the field
    }

    // Once no row is selected (Escape, or the selected row went away) the field is told as focused
    // again, so that a screen reader follows the typing once more.
    void focusReturnsToTheFieldWithoutASelection_data() {
        QTest::addColumn<bool>("rowGoes");
        QTest::newRow("Escape") << false;
        QTest::newRow("the selected row goes away") << true;
    }
    void focusReturnsToTheFieldWithoutASelection() {
        QFETCH(bool, rowGoes);
        AccessibleFixture p;
        p.key(Qt::Key_Down);
        heard.clear();
        if (rowGoes) {
            p.scanner.answers = {numbered(2).mid(1)};
            QCoro::waitFor(p.m->scan());
        } else {
            p.key(Qt::Key_Escape);
        }
        QVERIFY(!p.panel->selectedID());
        QList<QObject*> focused;
        for (const Heard& h : heard)
            if (h.type == QAccessible::Focus) focused << h.object;
        QCOMPARE(focused, (QList<QObject*>{p.search()}));
    }

    // Announcements go out through a notification that appears afresh for each message, the route a
    // screen reader speaks on this Qt; no matches and an empty list are said once.
    void announcementsAppearAsNotifications() {
        AccessibleFixture p;
        QCOMPARE(int(face(p.panel->announcementLine())->role()), int(QAccessible::Notification));
        QTest::keyClicks(p.search(), "nothing like it");
        QTRY_VERIFY(p.alerted()); // once typing has paused
        QCOMPARE(p.announced(), QString("No matches"));
        QCOMPARE(face(p.panel->announcementLine())->text(QAccessible::Name), QString("No matches"));
        heard.clear();
        QCoro::waitFor(p.m->scan());
        QVERIFY(!p.alerted()); // not again for the same state

        p.search()->clear();
        p.scanner.answers = {Ports{}};
        QCoro::waitFor(p.m->scan());
        QVERIFY(p.alerted());
        QCOMPARE(p.announced(), QString("No listening services"));
    }

    // What a search found is said when typing pauses, so that the echo of the next keys does not cut
    // it off, and again only when it changes: nothing, another user's port, the one row, how many.
    void searchResultsAreSaidOnceTypingPauses() {
        AccessibleFixture p({otherUserPort(71, 5432, "postgresql@15-main", "postgres",
                                           "/system.slice/postgresql@15-main.service")});
        QTest::keyClicks(p.search(), "zzzz");
        QVERIFY(spoken.isEmpty()); // not while the keys come
        QTRY_COMPARE(spoken, QStringList{"No matches"});
        QTest::keyClicks(p.search(), "z");
        QTest::qWait(1000); // two pauses' worth
        QCOMPARE(spoken, QStringList{"No matches"}); // the same result is not said again

        auto searchFor = [&](const QString& text) {
            p.search()->clear();
            QTest::keyClicks(p.search(), text);
        };
        searchFor("5432");
        QTRY_COMPARE(spoken.size(), 2);
        QCOMPARE(spoken.last(), QString("Port 5432 is held by another user's service"));
        searchFor("6543");
        QTRY_COMPARE(spoken.size(), 3);
        QCOMPARE(spoken.last(), QString("No matches"));
        searchFor("7000");
        QTRY_COMPARE(spoken.size(), 4);
        QCOMPARE(spoken.last(), p.row(0)->accessibleRowName());
        searchFor("svc");
        QTRY_COMPARE(spoken.size(), 5);
        QCOMPARE(spoken.last(), QString("2 of 2 ports shown"));
        QCoro::waitFor(p.m->scan());
        QTest::qWait(700);
        QCOMPARE(spoken.size(), 5); // a pass that changes nothing says nothing
    }

    // A confirmation asked for from the keyboard waits for the listener, however long the prompt takes
    // to speak: it ends with the second press, Escape, a move of the selection or the panel closing.
    // The pointer's confirmation keeps its time.
    void aKeyboardConfirmationLastsUntilItIsAnswered() {
        AccessibleFixture p;
        RowTimings quick;
        quick.confirmation = 100ms;
        for (int i = 0; i < 2; ++i)
            p.row(i)->setTimings(quick);
        p.key(Qt::Key_Down);
        p.key(Qt::Key_Backspace, Qt::ControlModifier);
        QTest::qWait(1000); // ten times the confirmation's time
        QCOMPARE(p.row(0)->killState().kind, KillState::Case::confirming);
        p.key(Qt::Key_Escape);
        QCOMPARE(p.row(0)->killState().kind, KillState::Case::idle);
        QVERIFY(p.panel->selectedID().has_value()); // the first Escape ends the confirmation only

        p.key(Qt::Key_Backspace, Qt::ControlModifier);
        QCOMPARE(p.row(0)->killState().kind, KillState::Case::confirming);
        p.key(Qt::Key_Down);
        QCOMPARE(p.row(0)->killState().kind, KillState::Case::idle);
        p.key(Qt::Key_Backspace, Qt::ControlModifier);
        p.panel->hide();
        QCOMPARE(p.row(1)->killState().kind, KillState::Case::idle);
        p.panel->show();
        QVERIFY(p.kills.isEmpty());

        p.key(Qt::Key_Backspace, Qt::ControlModifier);
        QTest::qWait(300);
        p.key(Qt::Key_Backspace, Qt::ControlModifier);
        QTRY_COMPARE(p.kills, QList<bool>{false});

        QTest::mouseClick(p.row(0)->killControl(), Qt::LeftButton);
        QCOMPARE(p.row(0)->killState().kind, KillState::Case::confirming);
        QTRY_COMPARE(p.row(0)->killState().kind, KillState::Case::idle);
    }

    // A process that outlives its SIGTERM: the failure names the way to force it that fits how the kill
    // was asked for, on the row and in what a screen reader hears of it.
    void aFailureNamesTheWayOfTheRouteTaken() {
        AccessibleFixture p;
        p.killError = KillError::stillRunning();
        p.key(Qt::Key_Down);
        p.key(Qt::Key_Backspace, Qt::ControlModifier);
        p.key(Qt::Key_Backspace, Qt::ControlModifier);
        const QString byKeys = "Still running. Press Ctrl+Shift+Backspace to force kill";
        QTRY_COMPARE(p.row(0)->killState().message, byKeys);
        QCOMPARE(p.announced(), "svc: " + byKeys);
        QVERIFY2(face(p.row(0))->text(QAccessible::Description).startsWith(byKeys),
                 qPrintable(face(p.row(0))->text(QAccessible::Description)));

        QTest::mouseClick(p.row(1)->killControl(), Qt::LeftButton);
        QTest::mouseClick(p.row(1)->killControl(), Qt::LeftButton); // now the confirmation
        const QString byPointer = "Still running. Right-click to Force Kill";
        QTRY_COMPARE(p.row(1)->killState().message, byPointer);
        QVERIFY(face(p.row(1))->text(QAccessible::Description).startsWith(byPointer));
    }

    void copyAndConfirmationAreAnnounced() {
        AccessibleFixture p;
        p.key(Qt::Key_Down);
        p.key(Qt::Key_C, Qt::ControlModifier);
        QVERIFY(p.alerted());
        QCOMPARE(p.announced(), QString("Copied http://localhost:7000"));

        heard.clear();
        p.key(Qt::Key_Backspace, Qt::ControlModifier);
        QVERIFY(p.alerted());
        QCOMPARE(p.announced(), QString("Press again to kill svc"));
        heard.clear();
        p.key(Qt::Key_Backspace, Qt::ControlModifier);
        QTRY_VERIFY(p.alerted());
        QCOMPARE(p.announced(), QString("svc: Operation not permitted"));
    }

    // Force Kill from the keyboard, with the same confirmation.
    void forceKillFromTheKeyboard() {
        AccessibleFixture p;
        p.key(Qt::Key_Down);
        p.key(Qt::Key_Backspace, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(p.announced(), QString("Press again to force kill svc"));
        QVERIFY(p.kills.isEmpty());
        p.key(Qt::Key_Backspace, Qt::ControlModifier | Qt::ShiftModifier);
        QTRY_COMPARE(p.kills, QList<bool>{true});

        // Confirmed with the mouse, a force kill asked for from the keyboard stays a force kill.
        QTRY_COMPARE(p.row(0)->killState().kind, KillState::Case::failed);
        p.key(Qt::Key_Backspace, Qt::ControlModifier | Qt::ShiftModifier);
        QTest::mouseClick(p.row(0)->killControl(), Qt::LeftButton);
        QTRY_COMPARE(p.kills, (QList<bool>{true, true}));
    }

    void shortcutsOpenMenusAndRefresh_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("opens");
        QTest::newRow("F10") << int(Qt::Key_F10) << 0 << "settings";
        QTest::newRow("Alt+S") << int(Qt::Key_S) << int(Qt::AltModifier) << "settings";
        QTest::newRow("Menu") << int(Qt::Key_Menu) << 0 << "row menu";
        QTest::newRow("Menu, then X11's context menu event") << int(Qt::Key_Menu) << 0 << "row menu, once";
        QTest::newRow("Shift+F10") << int(Qt::Key_F10) << int(Qt::ShiftModifier) << "row menu";
        QTest::newRow("F5") << int(Qt::Key_F5) << 0 << "refresh";
        QTest::newRow("Ctrl+R") << int(Qt::Key_R) << int(Qt::ControlModifier) << "refresh";
    }
    void shortcutsOpenMenusAndRefresh() {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QString, opens);
        AccessibleFixture p;
        p.key(Qt::Key_Down);
        const int scans = p.scanner.calls;
        p.key(key, Qt::KeyboardModifiers(modifiers));
        if (opens == u"row menu, once") {
            QContextMenuEvent fromKey(QContextMenuEvent::Keyboard, QPoint(), QPoint());
            QCoreApplication::sendEvent(p.search(), &fromKey);
        }
        // Opened from the keyboard, a menu starts on its first item, so that there is one to speak.
        if (opens == u"settings") {
            QTRY_VERIFY(p.panel->settingsMenu()->isVisible());
            QCOMPARE(p.panel->settingsMenu()->activeAction(), p.panel->settingsMenu()->actions().first());
            p.panel->settingsMenu()->close();
        } else if (opens.startsWith(u"row menu")) {
            QMenu* menu = nullptr;
            QTRY_VERIFY((menu = p.row(0)->findChild<QMenu*>()) && menu->isVisible());
            QVERIFY(std::any_of(menu->actions().cbegin(), menu->actions().cend(),
                                [](QAction* a) { return a->text() == u"Force Kill (SIGKILL)"; }));
            QCOMPARE(menu->activeAction(), menu->actions().first());
            QCOMPARE(p.row(0)->findChildren<QMenu*>().size(), 1);
            QCOMPARE(QApplication::activePopupWidget(), menu);
            menu->close();
        } else {
            QTRY_COMPARE(p.scanner.calls, scans + 1);
        }
        QCOMPARE(p.search()->text(), QString()); // the keys did not type into the field
    }
};

QTEST_MAIN(TestAccessibility)
#include "tst_accessibility.moc"
