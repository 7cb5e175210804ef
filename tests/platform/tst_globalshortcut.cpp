#include "platform/GlobalShortcut.h"
#include "support/FakeShortcutService.h"

#include <QDBusConnectionInterface>
#include <QDBusMetaType>
#include <QSignalSpy>
#include <QTest>

class TestGlobalShortcut : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { qDBusRegisterMetaType<QList<int>>(); }

    // Without the service (GNOME, sway, a bare X session) nothing is asked and nothing is started.
    void withoutTheServiceNothingIsBound() {
        GlobalShortcut shortcut(QDBusConnection::sessionBus());
        QSignalSpy changed(&shortcut, &GlobalShortcut::keysChanged);
        QTest::qWait(200);
        QCOMPARE(changed.size(), 0);
        QCOMPARE(shortcut.keys(), std::nullopt);
        QVERIFY(!QDBusConnection::sessionBus().interface()->isServiceRegistered(GlobalShortcut::serviceName));
    }

    // With it: the action is registered with its default keys, the keys the service grants are the
    // ones in force (the user's own choice, or none when another program holds them: the service then
    // answers [0], or nothing), and only a press of this program's action opens the panel.
    void theServiceBindsTheDefaultAndSaysWhenItIsPressed_data() {
        QTest::addColumn<QList<int>>("granted");
        QTest::addColumn<QKeySequence>("inForce");
        const int userKeys = (Qt::CTRL | Qt::ALT | Qt::Key_T).toCombined();
        QTest::newRow("the default") << QList<int>{GlobalShortcut::defaultKeys[0].toCombined()}
                                     << GlobalShortcut::defaultKeys;
        QTest::newRow("the user's own") << QList<int>{userKeys} << QKeySequence(userKeys);
        QTest::newRow("taken by another program") << QList<int>{0} << QKeySequence();
        QTest::newRow("an empty answer") << QList<int>{} << QKeySequence();
    }
    void theServiceBindsTheDefaultAndSaysWhenItIsPressed() {
        QFETCH(QList<int>, granted);
        QFETCH(QKeySequence, inForce);
        FakeShortcutService fake(granted);
        QVERIFY(fake.serve());
        QDBusConnection service = fake.connection();

        GlobalShortcut shortcut(QDBusConnection::sessionBus());
        QSignalSpy pressed(&shortcut, &GlobalShortcut::pressed);
        QTRY_VERIFY_WITH_TIMEOUT(shortcut.keys().has_value(), 5000);
        QCOMPARE(*shortcut.keys(), inForce);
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

    }

    // The service comes after the program, goes, and comes back (a restart of kwin or plasmashell):
    // each new owner gets the action registered again, and while none runs no keys are claimed.
    void eachNewOwnerOfTheServiceIsAskedAgain() {
        GlobalShortcut shortcut(QDBusConnection::sessionBus());
        for (const QString& name : {QStringLiteral("first"), QStringLiteral("second")}) {
            FakeShortcutService fake({GlobalShortcut::defaultKeys[0].toCombined()}, name);
            QVERIFY(fake.serve());
            QTRY_COMPARE_WITH_TIMEOUT(fake.registered.size(), 1, 5000);
            QTRY_COMPARE_WITH_TIMEOUT(shortcut.keys(), std::optional(GlobalShortcut::defaultKeys), 5000);

            fake.withdraw();
            QTRY_COMPARE_WITH_TIMEOUT(shortcut.keys(), std::nullopt, 5000);
        }
    }
};

QTEST_GUILESS_MAIN(TestGlobalShortcut)
#include "tst_globalshortcut.moc"
