#include "MonitorFixture.h"

#include <QElapsedTimer>
#include <QTest>

using namespace std::chrono_literals;

namespace {
// Records when each pass starts, so the pauses between them can be read back.
struct Recorder {
    QElapsedTimer clock;
    QList<qint64> starts;
    void attach(PortMonitor& m) {
        clock.start();
        QObject::connect(&m, &PortMonitor::isScanningChanged, [this, &m] {
            if (m.isScanning()) starts.append(clock.elapsed());
        });
    }
    int passes() const { return int(starts.size()); }
};

QCoro::Task<std::optional<quint64>> answer(std::optional<quint64> sockets) {
    co_return sockets;
}

// The looks at the sockets of a monitor with its panel closed: each answers `sockets` and is counted.
struct Looks {
    std::optional<quint64> sockets = 1;
    int count = 0;
    void watch(PortMonitor& monitor, std::chrono::milliseconds interval) {
        monitor.hiddenInterval = 60s;
        monitor.lookInterval = interval;
        monitor.lookAtSockets = [this] {
            ++count;
            return answer(sockets);
        };
    }
    // Returns once `more` looks beyond those made so far have been made (a test's failure otherwise).
    void waitFor(int more) const {
        const int from = count;
        QTRY_VERIFY(count >= from + more);
    }
};

void spin(std::chrono::milliseconds d) {
    QTest::qWait(int(d.count()));
}
} // namespace

// The loop runs with short intervals here: 100 ms open, 1.5 s closed.
class TestScanLoop : public QObject {
    Q_OBJECT
private slots:
    void startTwiceRunsOneLoop() {
        MonitorFixture f;
        FakeScanner scanner;
        auto m = f.monitor(scanner);
        m->visibleInterval = 50ms;
        m->hiddenInterval = 50ms;
        Recorder r;
        r.attach(*m);
        m->start();
        m->start();
        spin(500ms);
        // One loop: consecutive passes are at least one pause apart.
        for (int i = 1; i < r.passes(); ++i)
            QVERIFY(r.starts[i] - r.starts[i - 1] >= 40);
        QVERIFY(r.passes() >= 3);
    }

    void openingThePanelCutsALongPauseShort() {
        MonitorFixture f;
        FakeScanner scanner;
        auto m = f.monitor(scanner);
        m->visibleInterval = 100ms;
        m->hiddenInterval = 1500ms;
        Recorder r;
        r.attach(*m);
        m->start();
        QTRY_COMPARE(r.passes(), 1);
        spin(200ms);
        QCOMPARE(r.passes(), 1);

        m->setIsPanelVisible(true);
        QTRY_COMPARE_WITH_TIMEOUT(r.passes(), 2, 1000); // long before the 1.5 s pause would end
        // While open, passes follow each other at the short pause.
        QTRY_VERIFY_WITH_TIMEOUT(r.passes() >= 5, 5000);
        for (int i = 2; i < 5; ++i)
            QVERIFY2(r.starts[i] - r.starts[i - 1] < 1400,
                     qPrintable(QString::number(r.starts[i] - r.starts[i - 1])));

        // Setting it again changes nothing.
        const int before = r.passes();
        m->setIsPanelVisible(true);
        QCOMPARE(r.passes(), before);

        // Closing lets the short pause in progress finish; after the next pass the pause is long.
        m->setIsPanelVisible(false);
        const int closedAt = r.passes();
        QTRY_VERIFY_WITH_TIMEOUT(r.passes() >= closedAt + 2, 10000);
        const int last = r.passes() - 1;
        QVERIFY2(r.starts[last] - r.starts[last - 1] >= 1400,
                 qPrintable(QString::number(r.starts[last] - r.starts[last - 1])));
    }

    void openingDuringAPassTakesTheShortPauseAfterIt() {
        MonitorFixture f;
        FakeScanner scanner;
        scanner.delay = 300ms;
        auto m = f.monitor(scanner);
        m->visibleInterval = 100ms;
        m->hiddenInterval = 5000ms;
        Recorder r;
        r.attach(*m);
        m->start();
        QVERIFY(m->isScanning());
        m->setIsPanelVisible(true);
        QCOMPARE(scanner.calls, 1); // no second pass beside the running one

        QTRY_COMPARE_WITH_TIMEOUT(r.passes(), 2, 3000);
        const qint64 gap = r.starts[1] - r.starts[0];
        QVERIFY2(gap >= 380 && gap < 3000, qPrintable(QString::number(gap)));
    }

    void failedPassIsFollowedByTheNextOne() {
        MonitorFixture f;
        FakeScanner scanner;
        scanner.answers = {std::unexpected(ScanError{"boom"}), QList<ListeningPort>{makePort(1, 80)}};
        auto m = f.monitor(scanner);
        m->hiddenInterval = 100ms;
        m->start();
        QCOMPARE(m->lastError(), std::optional<QString>("lsof failed: boom"));
        QTRY_VERIFY(!m->ports().isEmpty());
        QVERIFY(!m->lastError());
    }

    void panelOfAMonitorWithoutLoopRunsOnePass() {
        MonitorFixture f;
        FakeScanner scanner;
        auto m = f.monitor(scanner);
        m->visibleInterval = 50ms;
        m->setIsPanelVisible(true);
        spin(300ms);
        QCOMPARE(scanner.calls, 1);
        m->setIsPanelVisible(false);
        m->setIsPanelVisible(true);
        spin(100ms);
        QCOMPARE(scanner.calls, 2);
    }

    // With the panel closed the sockets are looked at between passes: a change starts a pass at once, the
    // same sockets start none, and a look that cannot tell starts none either.
    void aChangeOfSocketsStartsAPassWithThePanelClosed() {
        MonitorFixture f;
        FakeScanner scanner;
        auto m = f.monitor(scanner);
        Looks looks;
        looks.watch(*m, 50ms);
        m->start();
        QTRY_COMPARE(scanner.calls, 1);
        QTRY_VERIFY(looks.count >= 3);
        QCOMPARE(scanner.calls, 1);

        looks.sockets = 2;
        QTRY_COMPARE_WITH_TIMEOUT(scanner.calls, 2, 5000);
        looks.waitFor(3);
        QCOMPARE(scanner.calls, 2);

        looks.sockets = std::nullopt;
        looks.waitFor(3);
        QCOMPARE(scanner.calls, 2);
    }

    // A listener that comes after the first pass and before the first look is a change too: the looks
    // start from what the pass saw, not from what the first of them sees.
    void aListenerBetweenThePassAndTheFirstLookStartsAPass() {
        MonitorFixture f;
        FakeScanner scanner;
        auto m = f.monitor(scanner);
        Looks looks;
        looks.watch(*m, 100ms);
        QObject::connect(m.get(), &PortMonitor::published, m.get(), [&] { looks.sockets = 2; });
        m->start();
        QTRY_COMPARE_WITH_TIMEOUT(scanner.calls, 2, 5000);
        looks.waitFor(3);
        QCOMPARE(scanner.calls, 2);
    }

    // The passes that looks start come every second or two under churn: they probe the new ports, and
    // ask a port that did not answer again only at the closed panel's own pace. A pass asked for
    // otherwise asks it again as always.
    void passesThatLooksStartProbeOnlyNewPorts() {
        MonitorFixture f;
        FakeScanner scanner;
        FakeOutside outside;
        const auto silent = makePort(10, 7777, "myapp");
        const auto later = makePort(11, 7780, "myapp");
        scanner.answers = {QList<ListeningPort>{silent}, QList<ListeningPort>{silent, later}};
        auto m = f.monitor(scanner, outside);
        Looks looks;
        looks.watch(*m, 50ms);
        m->start();
        QTRY_COMPARE(scanner.finished, 1);
        QTRY_VERIFY(!m->isScanning());
        QCOMPARE(outside.probes.value(7777), 1);

        for (int change = 1; change <= 3; ++change) {
            looks.waitFor(2); // the look before the change has seen the sockets as they were
            looks.sockets = *looks.sockets + 1;
            QTRY_COMPARE_WITH_TIMEOUT(scanner.finished, 1 + change, 5000);
            QTRY_VERIFY(!m->isScanning());
        }
        QCOMPARE(outside.probes.value(7777), 1);
        QCOMPARE(outside.probes.value(7780), 1);

        QCoro::waitFor(m->scan());
        QCOMPARE(outside.probes.value(7777), 2);
        QCOMPARE(outside.probes.value(7780), 2);
    }

    // With the panel open the loop's own pace rules: nothing is looked at.
    void anOpenPanelLooksAtNothing() {
        MonitorFixture f;
        FakeScanner scanner;
        auto m = f.monitor(scanner);
        m->visibleInterval = 60s;
        m->lookInterval = 20ms;
        int looks = 0;
        m->lookAtSockets = [&looks] {
            ++looks;
            return answer(quint64(looks));
        };
        m->setIsPanelVisible(true);
        m->start();
        QTRY_VERIFY(scanner.calls >= 1);
        QTRY_VERIFY(!m->isScanning());
        const int passes = scanner.calls;
        spin(300ms);
        QCOMPARE(looks, 0);
        QCOMPARE(scanner.calls, passes);
    }

    void loopEndsWithItsMonitor() {
        MonitorFixture f;
        FakeScanner scanner;
        auto m = f.monitor(scanner);
        m->hiddenInterval = 100ms;
        m->start();
        m.reset();
        spin(300ms);
        QCOMPARE(scanner.calls, 1);
    }
};

QTEST_GUILESS_MAIN(TestScanLoop)
#include "tst_scanloop.moc"
