#include "app/TidewellApp.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

// The application as it starts, with its real scanner, in the no-tray fallback of a headless test.
class TestTidewellApp : public QObject {
    Q_OBJECT
    QTemporaryDir config;

private slots:
    void initTestCase() { qputenv("XDG_CONFIG_HOME", config.path().toUtf8()); }

    void countFollowsHidingButNotTheSearch() {
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost));
        TidewellApp app;
        PortMonitor& monitor = app.monitor();
        QTRY_VERIFY_WITH_TIMEOUT(monitor.hasScannedOnce(), 10000);
        const int total = int(monitor.ports().size());
        QVERIFY(total >= 1);
        QCOMPARE(app.panelWindow()->windowTitle(), QString("Tidewell — %1").arg(total));

        monitor.setSearchText("no such thing");
        QCOMPARE(app.panelWindow()->windowTitle(), QString("Tidewell — %1").arg(total));

        const auto ours = std::find_if(monitor.ports().cbegin(), monitor.ports().cend(), [](const auto& p) {
            return p.pid == qint32(QCoreApplication::applicationPid());
        });
        QVERIFY(ours != monitor.ports().cend());
        const QString ownName = ours->processName;
        const int own = int(std::count_if(monitor.ports().cbegin(), monitor.ports().cend(),
                                          [&](const auto& p) { return p.processName == ownName; }));
        monitor.hideProcess(ownName);
        QCOMPARE(app.panelWindow()->windowTitle(), QString("Tidewell — %1").arg(total - own));
    }
};

QTEST_MAIN(TestTidewellApp)
#include "tst_tidewellapp.moc"
