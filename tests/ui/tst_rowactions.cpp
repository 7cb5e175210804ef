#include "ui/RowActions.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>

using namespace std::chrono_literals;
using Case = KillState::Case;

namespace {
// Short enough for a test, far enough apart that a loaded machine keeps their order.
constexpr RowTimings quick{300ms, 300ms, 300ms};
} // namespace

class TestRowActions : public QObject {
    Q_OBJECT
private slots:
    // The confirmation passes by itself unless the action starts; a running action waits for its end.
    void confirmationRevertsUnlessStarted() {
        RowActions actions;
        actions.setTimings(quick);
        actions.arm(true);
        QCOMPARE(actions.state().kind, Case::confirming);
        QVERIFY(actions.forceArmed());
        QTRY_COMPARE(actions.state().kind, Case::idle);

        actions.arm(false);
        actions.start();
        QTest::qWait(500);
        QCOMPARE(actions.state().kind, Case::killing);
        QSignalSpy changed(&actions, &RowActions::changed);
        actions.succeeded();
        QCOMPARE(actions.state().kind, Case::idle);
        QCOMPARE(changed.size(), 1);
        QCOMPARE(changed[0][0].toBool(), false); // an ended kill shows at once
    }

    // A failure and the copy mark each last their time, and a second one starts the time again: each
    // ends its whole time after the second, never at the end of the first.
    void passingStatesRestartTheirTime() {
        RowActions actions;
        actions.setTimings({1000ms, 1000ms, 1000ms});
        actions.failed("No such process");
        QCOMPARE(actions.state(), (KillState{Case::failed, "No such process"}));
        actions.copied();
        QTest::qWait(600);
        QElapsedTimer sinceSecond;
        sinceSecond.start();
        actions.failed("Still running");
        actions.copied();
        QCOMPARE(actions.state(), (KillState{Case::failed, "Still running"}));
        // Each ends a whole time after the second (Qt's coarse timers may fire 5 % early), later than the
        // first would have ended it (400 ms after the second).
        QTRY_VERIFY_WITH_TIMEOUT(!actions.justCopied(), 5000);
        QVERIFY2(sinceSecond.elapsed() >= 950, qPrintable(QString::number(sinceSecond.elapsed())));
        QTRY_COMPARE_WITH_TIMEOUT(actions.state().kind, Case::idle, 5000);
        QVERIFY2(sinceSecond.elapsed() >= 950, qPrintable(QString::number(sinceSecond.elapsed())));
    }

    // A confirmation asked for from the keyboard has no time: only its end or the action ends it. The
    // end of one does not touch a timed confirmation, which keeps its own time.
    void anUntimedConfirmationWaits() {
        RowActions actions;
        actions.setTimings(quick);
        actions.arm(false, false);
        QTest::qWait(1000); // past three times the time
        QCOMPARE(actions.state().kind, Case::confirming);
        actions.endUntimedConfirmation();
        QCOMPARE(actions.state().kind, Case::idle);

        actions.arm(false);
        actions.endUntimedConfirmation();
        QCOMPARE(actions.state().kind, Case::confirming);
        QTRY_COMPARE(actions.state().kind, Case::idle);
    }

    // An announced failure or copy lasts at least as long as its sentence takes to speak at a slow
    // rate, beyond its own time; one with nothing said keeps its own time.
    void anAnnouncedStateLastsItsSentence() {
        RowActions actions;
        RowTimings timings = quick;
        timings.spokenWord = 150ms;
        actions.setTimings(timings);
        QElapsedTimer clock;
        clock.start();
        actions.failed("Still running", "svc: Still running. Press Ctrl+Shift+Backspace to force kill");
        actions.copied("Copied http://localhost:7000");
        QTRY_VERIFY_WITH_TIMEOUT(!actions.justCopied(), 5000);
        // Qt's coarse timers may fire up to 5 % early.
        QVERIFY2(clock.elapsed() >= 4 * 150 * 95 / 100, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(actions.state().kind, Case::failed); // eight words and two: 1.5 s
        QTRY_COMPARE_WITH_TIMEOUT(actions.state().kind, Case::idle, 5000);
        QVERIFY2(clock.elapsed() >= 10 * 150 * 95 / 100, qPrintable(QString::number(clock.elapsed())));
    }

    // A cancelled prompt goes back to idle; a failure after it is shown as any other.
    void cancelledGoesBackQuietly() {
        RowActions actions;
        actions.arm(false);
        actions.start();
        actions.cancelled();
        QCOMPARE(actions.state(), KillState{});
        QVERIFY(!actions.justCopied());
    }
};

QTEST_GUILESS_MAIN(TestRowActions)
#include "tst_rowactions.moc"
