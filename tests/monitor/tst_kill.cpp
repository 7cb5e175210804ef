#include "MonitorFixture.h"
#include "discovery/ProcessQueries.h"
#include "discovery/ProcessSignal.h"
#include "support/ChildProcess.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QTest>

namespace {
// A real child listed as a port; it may ignore SIGTERM.
struct Child : ChildProcess {
    using ChildProcess::ChildProcess;
    ListeningPort port() const {
        ListeningPort listed = makePort(pid(), 4000, "sh");
        listed.startTicks = processStartTicks(pid()).value_or(0);
        return listed;
    }
};
} // namespace

class TestKill : public QObject {
    Q_OBJECT
private slots:
    void cooperativeProcessGoesAndTheRowWithIt() {
        Child child(false);
        MonitorFixture f;
        FakeScanner scanner;
        scanner.answers = {QList<ListeningPort>{child.port()}, QList<ListeningPort>{}};
        auto m = f.monitor(scanner);
        QCoro::waitFor(m->scan());

        QElapsedTimer clock;
        clock.start();
        const KillResult result = QCoro::waitFor(m->kill(child.port(), false));
        QVERIFY(result);
        QCOMPARE(scanner.calls, 2); // the rescan
        QVERIFY(m->ports().isEmpty());
        QVERIFY2(clock.elapsed() < 2500, qPrintable(QString::number(clock.elapsed())));
    }

    void survivorIsStillRunningThenForceKilled() {
        Child child(true);
        MonitorFixture f;
        FakeScanner scanner;
        scanner.answers = {QList<ListeningPort>{child.port()}};
        auto m = f.monitor(scanner);
        QCoro::waitFor(m->scan());

        QElapsedTimer clock;
        clock.start();
        const KillResult normal = QCoro::waitFor(m->kill(child.port(), false));
        QVERIFY(!normal);
        QCOMPARE(normal.error().description(), QString("Still running. Right-click to Force Kill"));
        QVERIFY2(clock.elapsed() >= 2500 && clock.elapsed() < 6000,
                 qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(scanner.calls, 2); // rescanned although it survived
        QCOMPARE(m->ports().size(), 1);

        clock.restart();
        QVERIFY(QCoro::waitFor(m->kill(child.port(), true)));
        QVERIFY2(clock.elapsed() < 2500, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(scanner.calls, 3);
    }

    // The kill's rescan comes while a pass that started before the kill still runs: one more pass follows
    // it, and when the kill returns the killed port is gone.
    void rescanDuringARunningPassIsNotLost() {
        Child child(false);
        MonitorFixture f;
        FakeScanner scanner;
        scanner.answers = {QList<ListeningPort>{child.port()}, QList<ListeningPort>{child.port()},
                           QList<ListeningPort>{}};
        auto m = f.monitor(scanner);
        QCoro::waitFor(m->scan());
        scanner.delay = std::chrono::milliseconds(1500);
        auto running = m->scan(); // saw the port before the kill
        QVERIFY(m->isScanning());
        QVERIFY(QCoro::waitFor(m->kill(child.port(), false)));
        QCOMPARE(scanner.calls, 3);
        QVERIFY(m->ports().isEmpty());
        QCoro::waitFor(running);
    }

    // The PID of the row now names another process (its start differs from the scan's): nothing is
    // signalled, the kill fails, and nothing is rescanned.
    void failedSignalDoesNotRescan() {
        Child child(false);
        MonitorFixture f;
        FakeScanner scanner;
        auto m = f.monitor(scanner);
        ListeningPort port = child.port();
        port.startTicks = *processStartTicks(child.pid()) + 1;
        const KillResult result = QCoro::waitFor(m->kill(port, false));
        QVERIFY(!result);
        QCOMPARE(result.error().description(), QString("No such process"));
        QCOMPARE(scanner.calls, 0);
        QVERIFY(!QCoro::waitFor(waitForExit(child.pid(), std::chrono::milliseconds(0))));
    }

    // 0 and negative numbers name process groups to kill(2); the check refuses them before any call.
    void processGroupNumbersAreNeverSignalled_data() {
        QTest::addColumn<int>("pid");
        QTest::newRow("0, the caller's group") << 0;
        QTest::newRow("-1, every process") << -1;
        QTest::newRow("-4242, a group") << -4242;
    }
    void processGroupNumbersAreNeverSignalled() {
        QFETCH(int, pid);
        // A pure check: the refusal comes before pidfd_open or kill(2) is reached.
        const auto result = ProcessSignal::signalProcess(pid, 0, 0);
        QCOMPARE(result.outcome, ProcessSignal::Outcome::failed);
        QCOMPARE(result.error, ESRCH);
    }

    void errorOfTheSignalIsPassedOn() {
        MonitorFixture f;
        FakeScanner scanner;
        auto m = f.monitor(scanner);
        m->terminate = [](ListeningPort, bool) -> QCoro::Task<KillResult> { return cancelledPrompt(); };
        const KillResult result = QCoro::waitFor(m->kill(makePort(4242, 4000), false));
        QCOMPARE(result.error(), KillError::cancelled());
        QCOMPARE(scanner.calls, 0);
    }

    // The wait after the signal is the monitor's injected operation: it is asked about the port it
    // signalled, for 3 s (1 s when forced), its answer decides the result, and a rescan follows either way.
    void theWaitAfterTheSignalIsInjected_data() {
        QTest::addColumn<bool>("force");
        QTest::addColumn<bool>("ended");
        QTest::newRow("ended") << false << true;
        QTest::newRow("still there") << false << false;
        QTest::newRow("forced, ended") << true << true;
        QTest::newRow("forced, still there") << true << false;
    }
    void theWaitAfterTheSignalIsInjected() {
        QFETCH(bool, force);
        QFETCH(bool, ended);
        MonitorFixture f;
        FakeScanner scanner;
        auto m = f.monitor(scanner);
        m->terminate = [](ListeningPort, bool) -> QCoro::Task<KillResult> { return delivered(); };
        QList<std::pair<QString, std::chrono::milliseconds>> asked;
        m->awaitEnd = [&asked, ended](ListeningPort port, std::chrono::milliseconds timeout) {
            asked.append({port.id(), timeout});
            return answer(ended);
        };
        const KillResult result = QCoro::waitFor(m->kill(makePort(4242, 4000), force));
        QCOMPARE(asked.size(), 1);
        QCOMPARE(asked.front().first, QString("4242:4000"));
        QCOMPARE(asked.front().second,
                 force ? std::chrono::milliseconds(1000) : std::chrono::milliseconds(3000));
        QCOMPARE(bool(result), ended);
        if (!ended) QCOMPARE(result.error(), KillError::stillRunning());
        QCOMPARE(scanner.calls, 1);
    }

    // Without a way to tell, nothing reads as ended.
    void anUnwiredWaitSaysStillRunning() {
        MonitorFixture f;
        FakeScanner scanner;
        PortMonitor m(f.settings());
        m.scanPorts = scanner.operation();
        m.terminate = [](ListeningPort, bool) -> QCoro::Task<KillResult> { return delivered(); };
        const KillResult result = QCoro::waitFor(m.kill(makePort(4242, 4000), false));
        QCOMPARE(result.error(), KillError::stillRunning());
    }

private:
    static QCoro::Task<KillResult> cancelledPrompt() { co_return std::unexpected(KillError::cancelled()); }
    static QCoro::Task<KillResult> delivered() { co_return KillResult{}; }
    static QCoro::Task<bool> answer(bool ended) { co_return ended; }
};

QTEST_MAIN(TestKill)
#include "tst_kill.moc"
