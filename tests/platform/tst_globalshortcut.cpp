#include "platform/GlobalShortcut.h"

#include <QDBusConnectionInterface>
#include <QDBusMetaType>
#include <QSignalSpy>
#include <QTest>

// Stands in for KDE's shortcut service on the test's private bus, speaking its documented interface:
// it records what was asked, answers with the keys it grants, and says when a key was pressed.
class FakeShortcutService : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.KGlobalAccel")
public:
    QList<QStringList> registered;
    QList<std::pair<QList<int>, uint>> asked; // keys and flags of each setShortcut
    QList<int> granted;                       // what setShortcut answers: the user's keys, or none

public slots:
    Q_SCRIPTABLE void doRegister(const QStringList& actionId) { registered.append(actionId); }
    Q_SCRIPTABLE QList<int> setShortcut(const QStringList&, const QList<int>& keys, uint flags) {
        asked.append({keys, flags});
        return granted;
    }
    Q_SCRIPTABLE QDBusObjectPath getComponent(const QString& component) {
        return QDBusObjectPath("/component/" + component);
    }
};

class TestGlobalShortcut : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { qDBusRegisterMetaType<QList<int>>(); }

    // Without the service (GNOME, sway, a bare X session) nothing is asked and nothing is started.
    void withoutTheServiceNothingIsBound() {
        GlobalShortcut shortcut(QDBusConnection::sessionBus());
        QSignalSpy bound(&shortcut, &GlobalShortcut::bound);
        shortcut.bind();
        QTest::qWait(200);
        QCOMPARE(bound.size(), 0);
        QVERIFY(!QDBusConnection::sessionBus().interface()->isServiceRegistered(GlobalShortcut::serviceName));
    }

    // With it: the action is registered with its default keys, the keys the service grants are the
    // ones in force (the user's own choice, or none when another program holds them), and only a press
    // of this program's action opens the panel.
    void theServiceBindsTheDefaultAndSaysWhenItIsPressed_data() {
        QTest::addColumn<QList<int>>("granted");
        QTest::addColumn<QKeySequence>("inForce");
        const int userKeys = (Qt::CTRL | Qt::ALT | Qt::Key_T).toCombined();
        QTest::newRow("the default") << QList<int>{GlobalShortcut::defaultKeys[0].toCombined()}
                                     << GlobalShortcut::defaultKeys;
        QTest::newRow("the user's own") << QList<int>{userKeys} << QKeySequence(userKeys);
        QTest::newRow("taken by another program") << QList<int>{} << QKeySequence();
    }
    void theServiceBindsTheDefaultAndSaysWhenItIsPressed() {
        QFETCH(QList<int>, granted);
        QFETCH(QKeySequence, inForce);
        // The service on a connection of its own, as another process would be.
        QDBusConnection service = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "service");
        FakeShortcutService fake;
        fake.granted = granted;
        QVERIFY(service.registerObject("/kglobalaccel", &fake, QDBusConnection::ExportScriptableSlots));
        QVERIFY(service.registerService(GlobalShortcut::serviceName));

        GlobalShortcut shortcut(QDBusConnection::sessionBus());
        QSignalSpy bound(&shortcut, &GlobalShortcut::bound);
        QSignalSpy pressed(&shortcut, &GlobalShortcut::pressed);
        shortcut.bind();
        QTRY_COMPARE_WITH_TIMEOUT(bound.size(), 1, 5000);
        QCOMPARE(bound.first().first().value<QKeySequence>(), inForce);
        QCOMPARE(fake.registered, QList<QStringList>{GlobalShortcut::actionId()});
        const QList<int> defaultKeys{GlobalShortcut::defaultKeys[0].toCombined()};
        QCOMPARE(fake.asked.size(), 2);
        QCOMPARE(fake.asked[0], std::pair(defaultKeys, 8u)); // the default
        QCOMPARE(fake.asked[1], std::pair(defaultKeys, 2u)); // present, the user's keys kept

        // The press comes from the service; one of another action, or from anyone else, does nothing.
        auto press = [](const QString& action) {
            return QDBusMessage::createSignal("/component/tidewell", "org.kde.kglobalaccel.Component",
                                              "globalShortcutPressed")
                   << QString("tidewell") << action << qlonglong(0);
        };
        // The program listens once the service has named the component's path: pressed until heard, so
        // a loaded machine that is slow to place the match rule is waited for, then the count starts.
        QTRY_VERIFY_WITH_TIMEOUT((service.send(press("show-panel")), !pressed.isEmpty()), 10000);
        QTest::qWait(200); // presses still on their way
        pressed.clear();
        QDBusConnection::sessionBus().send(press("show-panel")); // not the service's connection
        service.send(press("other-action"));
        service.send(press("show-panel"));
        QTRY_COMPARE_WITH_TIMEOUT(pressed.size(), 1, 5000);
        QTest::qWait(200);
        QCOMPARE(pressed.size(), 1);

        service.unregisterService(GlobalShortcut::serviceName);
        QDBusConnection::disconnectFromBus("service");
    }
};

QTEST_GUILESS_MAIN(TestGlobalShortcut)
#include "tst_globalshortcut.moc"
