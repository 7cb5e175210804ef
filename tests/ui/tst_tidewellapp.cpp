#include "app/TidewellApp.h"
#include "ui/PortRowView.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QScreen>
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
        monitor.setHiddenProcessNames({}); // kept in the settings the next test starts with
    }

    // Without a tray the window is the program: it is shown once the list is known, at the height it
    // keeps, not as a scanning stub that grows by its rows a moment later.
    void windowShowsOnceTheListIsKnown() {
        QTcpServer server, another;
        QVERIFY(server.listen(QHostAddress::LocalHost));
        QVERIFY(another.listen(QHostAddress::LocalHost));
        TidewellApp app;
        QCOMPARE(app.presence(), TidewellApp::Presence::window);
        QWidget* window = app.panelWindow();
        QVERIFY(!app.monitor().hasFinishedPass());
        QVERIFY(!window->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(window->isVisible(), 10000);
        QVERIFY(app.monitor().hasFinishedPass());

        // Grown at the foot of the screen (one row, then all of them), it moves up to stay on it.
        app.monitor().setSearchText(QString::number(server.serverPort()));
        // Once the other rows have slid out and gone.
        QTRY_COMPARE_WITH_TIMEOUT(window->findChildren<PortRowView*>().size(), 1, 10000);
        QTRY_COMPARE(window->height(), window->sizeHint().height());
        const int oneRow = window->height();
        const QRect area = window->screen()->availableGeometry();
        window->move(area.left() + 10, area.bottom() + 1 - window->frameGeometry().height());
        QTRY_COMPARE(window->frameGeometry().bottom(), area.bottom());
        app.monitor().setSearchText("");
        QTRY_VERIFY(window->height() > oneRow);
        QVERIFY(area.contains(window->frameGeometry()));
    }

    // The panel opens next to the tray icon, inside the free area, never over the icon's bar.
    void panelPosition_data() {
        QTest::addColumn<QRect>("icon");
        QTest::addColumn<QRect>("area");
        QTest::addColumn<QPoint>("position");
        const QRect full(0, 0, 1920, 1080);
        const QRect belowTopBar(0, 24, 1920, 1056);
        QTest::newRow("top bar that reserves its space")
            << QRect(1800, 0, 22, 22) << belowTopBar << QPoint(1822 - 440, 24);
        QTest::newRow("top bar that reserves nothing") << QRect(1800, 2, 22, 22) << full << QPoint(1382, 24);
        QTest::newRow("bottom bar that reserves nothing")
            << QRect(1000, 1056, 22, 22) << full << QPoint(1022 - 440, 1056 - 300);
        QTest::newRow("bottom bar, left corner")
            << QRect(4, 1060, 16, 16) << QRect(0, 0, 1920, 1052) << QPoint(4, 1052 - 300);
        QTest::newRow("click at the top right")
            << QRect(QPoint(1900, 12), QSize(0, 0)) << belowTopBar << QPoint(1900 - 440, 24);
        QTest::newRow("click at the bottom right")
            << QRect(QPoint(1900, 1070), QSize(0, 0)) << full << QPoint(1460, 1070 - 300);
        QTest::newRow("click at the top left")
            << QRect(QPoint(30, 10), QSize(0, 0)) << full << QPoint(30, 10);
        QTest::newRow("click off the screen's edge")
            << QRect(QPoint(2000, 5), QSize(0, 0)) << full << QPoint(1920 - 440, 5);
        QTest::newRow("panel taller than the area")
            << QRect(1800, 0, 22, 22) << QRect(0, 24, 1920, 200) << QPoint(1382, 24);
    }
    void panelPosition() {
        QFETCH(QRect, icon);
        QFETCH(QRect, area);
        QFETCH(QPoint, position);
        QCOMPARE(TidewellApp::panelPosition(icon, area, QSize(440, 300)), position);
    }
};

QTEST_MAIN(TestTidewellApp)
#include "tst_tidewellapp.moc"
