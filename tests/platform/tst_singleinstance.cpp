#include "platform/SingleInstance.h"

#include <QDBusConnectionInterface>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <memory>
#include <optional>

// One copy per session, on the private bus this test runs in.
class TestSingleInstance : public QObject {
    Q_OBJECT

private slots:
    // The first claim owns the name; a later one, on its own connection as another process would be,
    // hands over: the first is asked to show its panel. Once the first is gone the name is free again.
    void aSecondStartHandsOverToTheFirst() {
        {
            SingleInstance first(QDBusConnection::sessionBus());
            QCOMPARE(first.claim(), SingleInstance::Claim::first);
            QSignalSpy asked(&first, &SingleInstance::activated);

            // The second claim blocks while the first answers on this thread's loop: a separate thread
            // stands in for the second process.
            QDBusConnection other = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "second");
            std::optional<SingleInstance::Claim> claim;
            std::unique_ptr<QThread> second(QThread::create([&] {
                SingleInstance instance(other);
                claim = instance.claim();
            }));
            second->start();
            QTRY_VERIFY_WITH_TIMEOUT(second->isFinished(), 10000);
            QCOMPARE(claim, SingleInstance::Claim::handedOver);
            QCOMPARE(asked.size(), 1);
            QDBusConnection::disconnectFromBus("second");
        }
        QVERIFY(!QDBusConnection::sessionBus().interface()->isServiceRegistered(SingleInstance::serviceName));
        SingleInstance again(QDBusConnection::sessionBus());
        QCOMPARE(again.claim(), SingleInstance::Claim::first);
    }

    // The program itself: started again while it runs, the second start ends at once with success and
    // the first keeps the name.
    void theProgramStartsOnce() {
        QTemporaryDir config;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        environment.insert("XDG_CONFIG_HOME", config.path());
        QProcess first;
        first.setProcessEnvironment(environment);
        first.start(TIDEWELL_BINARY);
        QVERIFY(first.waitForStarted());
        auto* bus = QDBusConnection::sessionBus().interface();
        QTRY_VERIFY_WITH_TIMEOUT(bus->isServiceRegistered(SingleInstance::serviceName), 10000);

        QProcess second;
        second.setProcessEnvironment(environment);
        second.start(TIDEWELL_BINARY);
        QVERIFY(second.waitForFinished(15000));
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 0);
        QCOMPARE(first.state(), QProcess::Running);
        QCOMPARE(bus->servicePid(SingleInstance::serviceName).value(), uint(first.processId()));
        first.terminate();
        QVERIFY(first.waitForFinished(10000));
    }
};

QTEST_MAIN(TestSingleInstance)
#include "tst_singleinstance.moc"
