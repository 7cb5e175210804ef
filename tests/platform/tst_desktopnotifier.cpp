#include "monitor/PortMonitor.h"
#include "platform/DesktopNotifier.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QImage>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cmath>

namespace {
const QString service = "org.freedesktop.Notifications";
const QString path = "/org/freedesktop/Notifications";

// A notification server on its own connection to the private session bus: it records each Notify
// call and can send the signals a real server sends.
class FakeNotificationServer : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    struct Call {
        QString appName;
        QString icon;
        uint replacesId;
        QString summary, body;
        QStringList actions;
    };
    QList<Call> calls;
    QStringList capabilities{"actions", "body", "body-markup"};
    QDBusConnection connection =
        QDBusConnection::connectToBus(QDBusConnection::SessionBus, "notification-server");

    bool start() {
        return connection.registerObject(path, this, QDBusConnection::ExportAllSlots) &&
               connection.registerService(service);
    }
    void invoke(uint id, const QString& action, QDBusConnection via) {
        QDBusMessage signal = QDBusMessage::createSignal(path, service, "ActionInvoked");
        signal << id << action;
        via.send(signal);
    }

public slots:
    QStringList GetCapabilities() { return capabilities; }
    uint Notify(const QString& appName, uint replacesId, const QString& icon, const QString& summary,
                const QString& body, const QStringList& actions, const QVariantMap&, int) {
        calls.append({appName, icon, replacesId, summary, body, actions});
        return replacesId ? replacesId : uint(calls.size() + 100);
    }
};
} // namespace

// Runs under dbus-run-session: the bus is private to this test.
class TestDesktopNotifier : public QObject {
    Q_OBJECT
    FakeNotificationServer server;

private slots:
    void initTestCase() {
        if (!QDBusConnection::sessionBus().isConnected())
            QSKIP("no session bus (run under dbus-run-session)");
        QVERIFY(server.start());
        static QTemporaryDir cache;
        qputenv("XDG_CACHE_HOME", cache.path().toUtf8());
    }

    // The icon shows whether the program is installed or runs from its build folder: a theme name that
    // resolves, or the bundled picture as a file.
    void iconResolvesInstalledOrNot() {
        QTemporaryDir data;
        qputenv("XDG_DATA_HOME", data.filePath("home").toUtf8());
        qputenv("XDG_DATA_DIRS", data.filePath("system").toUtf8());
        server.calls.clear();
        {
            DesktopNotifier notifier(QDBusConnection::sessionBus());
            notifier.deliver({"1:80", "New service on port 80", "x", {}, std::nullopt});
            QTRY_COMPARE(server.calls.size(), 1);
        }
        const QUrl bundled(server.calls[0].icon);
        QVERIFY2(bundled.isLocalFile(), qPrintable(server.calls[0].icon));
        const QImage picture(bundled.toLocalFile());
        QCOMPARE(picture.size(), QSize(128, 128));
        // It reads on any popup, dark (mako's #285577) or light: the mark stands on a tile of its own,
        // light on mid-dark at 4.5 : 1 or better, and the tile fills most of the square.
        auto luminance = [](const QColor& c) {
            auto channel = [](qreal v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
            return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
        };
        QHash<QRgb, int> opaque;
        int covered = 0;
        for (int y = 0; y < 128; ++y)
            for (int x = 0; x < 128; ++x) {
                const QColor c = picture.pixelColor(x, y);
                covered += c.alpha() > 128;
                if (c.alpha() == 255) ++opaque[c.rgb()];
            }
        QList<std::pair<int, QRgb>> byCount;
        for (auto it = opaque.cbegin(); it != opaque.cend(); ++it)
            byCount.append({it.value(), it.key()});
        std::sort(byCount.rbegin(), byCount.rend());
        QVERIFY(byCount.size() >= 2);
        const qreal tile = luminance(QColor(byCount[0].second)), mark = luminance(QColor(byCount[1].second));
        const qreal contrast = (std::max(tile, mark) + 0.05) / (std::min(tile, mark) + 0.05);
        QVERIFY2(contrast >= 4.5, qPrintable(QString::number(contrast)));
        QVERIFY(covered >= 128 * 128 * 0.75);

        const QString installed = data.filePath("system/icons/hicolor/scalable/apps");
        QVERIFY(QDir().mkpath(installed));
        QVERIFY(QFile::copy(":/app/tidewell.svg", installed + "/tidewell.svg"));
        {
            DesktopNotifier notifier(QDBusConnection::sessionBus());
            notifier.deliver({"1:80", "New service on port 80", "x", {}, std::nullopt});
            QTRY_COMPARE(server.calls.size(), 2);
        }
        QCOMPARE(server.calls[1].icon, QString("tidewell"));
        qunsetenv("XDG_DATA_HOME");
        qunsetenv("XDG_DATA_DIRS");
    }

    void notifyCarriesTheRequestAndReplacesByIdentifier() {
        server.calls.clear();
        DesktopNotifier notifier(QDBusConnection::sessionBus());
        notifier.setCategories(notificationCategories());
        QSignalSpy delivered(&notifier, &DesktopNotifier::delivered);
        notifier.deliver({"812:5432",
                          "New service on port 5432",
                          "postgres (PID 812) started listening",
                          {{"portID", "812:5432"}},
                          QString("port.open.kill")});
        QTRY_COMPARE(server.calls.size(), 1);
        const auto& first = server.calls[0];
        QCOMPARE(first.appName, QString("Tidewell"));
        QCOMPARE(first.replacesId, 0u);
        QCOMPARE(first.summary, QString("New service on port 5432"));
        QCOMPARE(first.body, QString("postgres (PID 812) started listening"));
        QCOMPARE(first.actions, (QStringList{"open", "Open", "kill", "Kill"}));

        QTRY_COMPARE(delivered.count(), 1); // the reply with the id has arrived
        notifier.deliver(
            {"812:5432", "New service on port 5432", "again", {{"portID", "812:5432"}}, std::nullopt});
        QTRY_COMPARE(server.calls.size(), 2);
        QCOMPARE(server.calls[1].replacesId, 101u);
        QVERIFY(server.calls[1].actions.isEmpty());
    }

    // Process names reach the body; a server that reads markup gets them escaped, one that does not
    // gets them as they are.
    void bodyIsEscapedForAMarkupServer_data() {
        QTest::addColumn<QStringList>("capabilities");
        QTest::addColumn<QString>("body");
        QTest::newRow("body-markup") << QStringList{"body", "body-markup"}
                                     << "&lt;b&gt;x&lt;/b&gt; &amp; y (PID 1) started listening";
        QTest::newRow("plain body") << QStringList{"body"} << "<b>x</b> & y (PID 1) started listening";
    }
    void bodyIsEscapedForAMarkupServer() {
        QFETCH(QStringList, capabilities);
        QFETCH(QString, body);
        server.capabilities = capabilities;
        server.calls.clear();
        DesktopNotifier notifier(QDBusConnection::sessionBus());
        // The capabilities are asked for at start; the call's watcher goes once the answer is in.
        QTRY_VERIFY(notifier.findChildren<QDBusPendingCallWatcher*>().isEmpty());
        notifier.deliver(
            {"1:80", "New service on port 80", "<b>x</b> & y (PID 1) started listening", {}, std::nullopt});
        QTRY_COMPARE(server.calls.size(), 1);
        QCOMPARE(server.calls[0].body, body);
    }

    void actionReachesTheMonitorOnlyFromTheServer() {
        QTemporaryDir dir;
        PortMonitor monitor(std::make_unique<QSettings>(dir.filePath("s.ini"), QSettings::IniFormat));
        QList<QUrl> opened;
        monitor.openURL = [&opened](const QUrl& url) { opened.append(url); };
        monitor.scanPorts = [] { return onePort(); };
        monitor.probe = [](QString, quint16) { return answered(); };
        monitor.deliver = [](const NotificationRequest& request) { DesktopNotifier::shared().deliver(request); };
        DesktopNotifier::shared().setDelegate(monitor.responder());
        DesktopNotifier::shared().setCategories(notificationCategories());
        QCoro::waitFor(monitor.scan());

        QSignalSpy delivered(&DesktopNotifier::shared(), &DesktopNotifier::delivered);
        monitor.deliver(monitor.newPortRequest(monitor.ports().first(), std::nullopt));
        QTRY_COMPARE(delivered.count(), 1);
        const uint id = delivered.first().at(1).toUInt();

        // Another peer on the bus cannot pose as the notification server.
        // The bus delivers in order: once the server's own signal has acted, the impostor's has arrived
        // before it, and it must have done nothing.
        server.invoke(id, "open", QDBusConnection::connectToBus(QDBusConnection::SessionBus, "impostor"));
        server.invoke(id, "open", server.connection);
        QTRY_VERIFY(!opened.isEmpty());
        QCOMPARE(opened, QList<QUrl>{QUrl("http://localhost:7000")});
    }

private:
    static QCoro::Task<PortMonitor::ScanPortsResult> onePort() {
        co_return QList<ListeningPort>{{7, "devserver", "dev", 7000, "127.0.0.1", IPVersion::v4}};
    }
    static QCoro::Task<bool> answered() { co_return true; }
};

QTEST_MAIN(TestDesktopNotifier)
#include "tst_desktopnotifier.moc"
