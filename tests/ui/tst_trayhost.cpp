#include "app/TidewellApp.h"
#include "platform/DBusMenu.h"
#include "platform/GlobalShortcut.h"
#include "platform/StatusNotifierItem.h"
#include "support/FakeShortcutService.h"
#include "ui/AboutDialog.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusReply>
#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>
#include <optional>

namespace {
// The smallest StatusNotifierWatcher a tray host runs: it takes registrations and says it has a host.
class FakeWatcher : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ hostRegistered)
    Q_PROPERTY(int ProtocolVersion READ protocolVersion)
    Q_PROPERTY(QStringList RegisteredStatusNotifierItems READ items)

public:
    QDBusConnection connection = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "watcher");
    QStringList registered;

    bool start() {
        return connection.registerObject("/StatusNotifierWatcher", this,
                                         QDBusConnection::ExportAllContents) &&
               connection.registerService(StatusNotifierItem::watcherService);
    }
    void stop() {
        connection.unregisterService(StatusNotifierItem::watcherService);
        connection.unregisterObject("/StatusNotifierWatcher");
    }
    bool hostRegistered() const { return true; }
    int protocolVersion() const { return 0; }
    QStringList items() const { return registered; }

public slots:
    void RegisterStatusNotifierItem(const QString& service) { registered.append(service); }

signals:
    void StatusNotifierItemRegistered(const QString& service);
    void StatusNotifierHostRegistered();
};

// Where a window stood as it was shown: the rows that come later (other programs' listeners come and
// go) may grow it downwards from there.
class PlaceAtShow : public QObject {
public:
    explicit PlaceAtShow(QWidget* window) { window->installEventFilter(this); }
    std::optional<QRect> place;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show) place = static_cast<QWidget*>(watched)->frameGeometry();
        return false;
    }
};

// A call answered by an object of this same thread: the events must run while it waits.
QDBusMessage callHere(QDBusConnection& connection, const QDBusMessage& message) {
    QDBusPendingCall pending = connection.asyncCall(message);
    QDeadlineTimer deadline(10000);
    while (!pending.isFinished() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return pending.reply();
}

QDBusMessage menuCall(const TidewellApp& app, const QString& method, const QVariantList& arguments) {
    QDBusMessage call = QDBusMessage::createMethodCall(app.statusItem()->serviceName(), "/MenuBar",
                                                       "com.canonical.dbusmenu", method);
    call.setArguments(arguments);
    return call;
}

DBusMenuLayoutItem menuLayout(QDBusConnection& host, const TidewellApp& app) {
    const QDBusMessage reply = callHere(host, menuCall(app, "GetLayout", {0, -1, QStringList{}}));
    return reply.type() == QDBusMessage::ReplyMessage ? qdbus_cast<DBusMenuLayoutItem>(reply.arguments().at(1))
                                                      : DBusMenuLayoutItem{};
}

QStringList labels(const DBusMenuLayoutItem& item) {
    QStringList all;
    for (const DBusMenuLayoutItem& child : item.children)
        all << child.properties.value("label").toString();
    return all;
}
} // namespace

// Runs under dbus-run-session: the watcher and the item meet on a private bus.
class TestTrayHost : public QObject {
    Q_OBJECT
    QTemporaryDir config;

private slots:
    void initTestCase() {
        if (!QDBusConnection::sessionBus().isConnected())
            QSKIP("no session bus (run under dbus-run-session)");
        qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    }

    // A tray host that starts after the program takes the item and the window goes; when the host goes
    // the window comes back.
    void followsATrayHostThatComesLateAndGoes() {
        TidewellApp app;
        QTRY_COMPARE(app.presence(), TidewellApp::Presence::window);
        QTRY_VERIFY(app.panelWindow()->isVisible());

        FakeWatcher watcher;
        QVERIFY(watcher.start());
        QTRY_COMPARE(watcher.registered, QStringList{app.statusItem()->serviceName()});
        QTRY_COMPARE(app.presence(), TidewellApp::Presence::statusItem);
        QVERIFY(!app.panelWindow()->isVisible());

        // The item as a host reads it: the icon in every tray size, the count in the tooltip.
        QDBusMessage get = QDBusMessage::createMethodCall(
            app.statusItem()->serviceName(), "/StatusNotifierItem", "org.freedesktop.DBus.Properties", "Get");
        get << "org.kde.StatusNotifierItem"
            << "Title";
        const QDBusReply<QDBusVariant> title = callHere(watcher.connection, get);
        QVERIFY2(title.isValid(), qPrintable(title.error().message()));
        QCOMPARE(title.value().variant().toString(), QString("Tidewell"));
        QCOMPARE(app.statusItem()->pixmaps().size(), 6);
        QCOMPARE(app.statusItem()->pixmaps().first().data.size(), 16 * 16 * 4);

        // The right-click menu, over dbusmenu: the gear menu's entries, Quit among them.
        QDBusMessage layout = QDBusMessage::createMethodCall(app.statusItem()->serviceName(), "/MenuBar",
                                                             "com.canonical.dbusmenu", "GetLayout");
        layout << 0 << -1 << QStringList{};
        const QDBusMessage reply = callHere(watcher.connection, layout);
        QCOMPARE(reply.type(), QDBusMessage::ReplyMessage);
        const auto root = qdbus_cast<DBusMenuLayoutItem>(reply.arguments().at(1));
        QVERIFY2(labels(root).contains("Quit Tidewell"), qPrintable(labels(root).join(", ")));
        QVERIFY(labels(root).contains("Hide system services"));
        // The first entry opens the panel: a user who finds only the menu still reaches the program.
        QCOMPARE(labels(root).first(), QString("Show Ports"));

        // Xfce's panel speaks the group forms: AboutToShowGroup before it shows the menu, EventGroup for a
        // click. Ids that name nothing come back as errors; the rest act as their single forms do. The
        // menu rebuilds itself each time it opens, and its entries keep their ids: a click carries the id
        // of the layout the host got before, however often the menu was opened since, with no new
        // GetLayout in between.
        int toggle = 0;
        for (const DBusMenuLayoutItem& child : root.children)
            if (child.properties.value("label").toString() == u"Hide system services") toggle = child.id;
        QVERIFY(toggle != 0);
        const int nowhere = 424242;
        QDBusMessage aboutToShow = QDBusMessage::createMethodCall(
            app.statusItem()->serviceName(), "/MenuBar", "com.canonical.dbusmenu", "AboutToShowGroup");
        aboutToShow << QVariant::fromValue(QList<int>{0, nowhere});
        const QDBusMessage shown = callHere(watcher.connection, aboutToShow);
        QCOMPARE(shown.type(), QDBusMessage::ReplyMessage);
        QCOMPARE(qdbus_cast<QList<int>>(shown.arguments().at(0)), QList<int>{0});
        QCOMPARE(qdbus_cast<QList<int>>(shown.arguments().at(1)), QList<int>{nowhere});
        for (int opening = 0; opening < 3; ++opening) {
            QDBusMessage opened = QDBusMessage::createMethodCall(
                app.statusItem()->serviceName(), "/MenuBar", "com.canonical.dbusmenu", "Event");
            opened << 0 << QString("opened") << QVariant::fromValue(QDBusVariant(0)) << 0u;
            QCOMPARE(callHere(watcher.connection, opened).type(), QDBusMessage::ReplyMessage);
        }
        const bool hiding = app.monitor().hideSystemServices();
        QDBusMessage events = QDBusMessage::createMethodCall(app.statusItem()->serviceName(), "/MenuBar",
                                                             "com.canonical.dbusmenu", "EventGroup");
        events << QVariant::fromValue(QList<DBusMenuEvent>{{toggle, "clicked", QDBusVariant(0), 0},
                                                           {nowhere, "clicked", QDBusVariant(0), 0}});
        const QDBusMessage clicked = callHere(watcher.connection, events);
        QCOMPARE(clicked.type(), QDBusMessage::ReplyMessage);
        QCOMPARE(qdbus_cast<QList<int>>(clicked.arguments().at(0)), QList<int>{nowhere});
        QTRY_COMPARE(app.monitor().hideSystemServices(), !hiding);
        const QDBusMessage relaid = callHere(watcher.connection, layout);
        QList<int> before, after;
        for (const DBusMenuLayoutItem& child : root.children)
            before << child.id;
        for (const DBusMenuLayoutItem& child :
             qdbus_cast<DBusMenuLayoutItem>(relaid.arguments().at(1)).children)
            after << child.id;
        QCOMPARE(after, before);

        // Activate at the top right: the panel's nearest corner is there, inside the screen.
        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        const QPoint click(area.right() - 10, area.top() + 5);
        QDBusMessage activate = QDBusMessage::createMethodCall(
            app.statusItem()->serviceName(), "/StatusNotifierItem", "org.kde.StatusNotifierItem", "Activate");
        activate << click.x() << click.y();
        callHere(watcher.connection, activate);
        QTRY_VERIFY(app.panelWindow()->isVisible());
        const QRect placed = app.panelWindow()->frameGeometry();
        // The off-screen platform shifts every window by its 2-pixel frame margin.
        QVERIFY2(std::abs(placed.right() + 1 - click.x()) <= 2 && std::abs(placed.top() - click.y()) <= 2,
                 qPrintable(QString("%1,%2").arg(placed.right() + 1).arg(placed.top())));
        QVERIFY(area.contains(placed));

        watcher.stop();
        QTRY_COMPARE(app.presence(), TidewellApp::Presence::window);
        QTRY_VERIFY(app.panelWindow()->isVisible());

        // The window is the only way back again: closing it quits the program, as on a desktop that
        // never had a tray.
        QTimer::singleShot(0, app.panelWindow(), &QWidget::close);
        QTimer::singleShot(5000, qApp, [] { QCoreApplication::exit(1); });
        QCOMPARE(QCoreApplication::exec(), 0);
    }

    // GNOME's AppIndicator extension opens an item's menu on a single click whenever the item publishes
    // one, and calls Activate only on a double click: there the click's menu leads to the panel. The
    // stand-in host does what the extension does: reads the layout, opens the menu (the "opened" event
    // and AboutToShow, which rebuild it), then clicks the entry it was shown. On Plasma the entry also
    // shows the key the shortcut service gave, or says that it gave none.
    void aHostThatOpensTheMenuOnClickReachesThePanelThroughItsFirstEntry_data() {
        QTest::addColumn<QList<int>>("granted");
        QTest::addColumn<QStringList>("entries"); // the menu's first two entries
        QTest::addColumn<QVariant>("keysShown");  // the first entry's "shortcut"
        const QList<QStringList> shown{{"Super", "Alt", "O"}};
        QTest::newRow("the default key given")
            << QList<int>{GlobalShortcut::defaultKeys[0].toCombined()} << QStringList{"Show Ports", ""}
            << QVariant::fromValue(shown);
        QTest::newRow("no key given")
            << QList<int>{0}
            << QStringList{"Show Ports", "Shortcut: none — set one in System Settings › Shortcuts"}
            << QVariant();
    }
    void aHostThatOpensTheMenuOnClickReachesThePanelThroughItsFirstEntry() {
        QFETCH(QList<int>, granted);
        QFETCH(QStringList, entries);
        QFETCH(QVariant, keysShown);
        FakeShortcutService shortcuts(granted);
        QVERIFY(shortcuts.serve());

        FakeWatcher watcher;
        QVERIFY(watcher.start());
        TidewellApp app;
        QTRY_COMPARE(app.presence(), TidewellApp::Presence::statusItem);
        QTRY_COMPARE_WITH_TIMEOUT(shortcuts.asked.size(), 2, 5000);

        QDBusMessage layout;
        DBusMenuLayoutItem root;
        QTRY_VERIFY_WITH_TIMEOUT((root = menuLayout(watcher.connection, app), labels(root).size() > 2 &&
                                  labels(root).mid(0, 2) == entries),
                                 5000);
        const DBusMenuLayoutItem showPorts = root.children.first();
        if (keysShown.isValid())
            QCOMPARE(qdbus_cast<QList<QStringList>>(showPorts.properties.value("shortcut")),
                     keysShown.value<QList<QStringList>>());
        else
            QVERIFY(!showPorts.properties.contains("shortcut"));

        QVERIFY(!app.panelWindow()->isVisible());
        callHere(watcher.connection, menuCall(app, "Event", {0, QString("opened"), QVariant::fromValue(QDBusVariant(0)), 0u}));
        callHere(watcher.connection, menuCall(app, "AboutToShow", {0}));
        callHere(watcher.connection,
                 menuCall(app, "Event", {showPorts.id, QString("clicked"), QVariant::fromValue(QDBusVariant(0)), 0u}));
        QTRY_VERIFY(app.panelWindow()->isVisible());

        watcher.stop();
    }

    // A drop-down placed against a tray at the foot of the screen turns into a window with a title bar
    // when its tray goes: there, its frame would hang past the screen's foot; it comes up in the middle. Closing it ends the
    // program, even while another of its windows (the About window) is open.
    void aDropDownThatBecomesAWindowIsWhollyOnScreenAndClosingItEndsTheProgram() {
        FakeWatcher watcher;
        QVERIFY(watcher.start());
        TidewellApp app;
        QTRY_COMPARE(app.presence(), TidewellApp::Presence::statusItem);
        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        // The icon on a bar below the free area: the drop-down's foot is the area's foot.
        app.togglePanel(QRect(area.right() - 20, area.bottom() + 1, 20, 20));
        QTRY_VERIFY(app.panelWindow()->isVisible());
        QVERIFY(app.panelWindow()->frameGeometry().bottom() > area.center().y());

        PlaceAtShow shown(app.panelWindow());
        watcher.stop();
        QTRY_COMPARE(app.presence(), TidewellApp::Presence::window);
        QTRY_VERIFY(app.panelWindow()->isVisible());
        // The off-screen platform draws no title bar: what shows the fault is where the window went. A
        // window in the middle of the screen has room for its frame on every side.
        QVERIFY(shown.place);
        QVERIFY2((shown.place->center() - area.center()).manhattanLength() <= 2,
                 qPrintable(QString("%1,%2 %3x%4")
                                .arg(shown.place->x())
                                .arg(shown.place->y())
                                .arg(shown.place->width())
                                .arg(shown.place->height())));
        QVERIFY(area.contains(app.panelWindow()->frameGeometry()));

        QPointer about = new AboutDialog;
        about->show();
        QVERIFY(QTest::qWaitForWindowExposed(about));
        QTimer::singleShot(0, app.panelWindow(), &QWidget::close);
        QTimer::singleShot(5000, qApp, [] { QCoreApplication::exit(1); });
        QCOMPARE(QCoreApplication::exec(), 0);
        delete about; // closed and gone with the program, unless it stayed
    }
};

QTEST_MAIN(TestTrayHost)
#include "tst_trayhost.moc"
