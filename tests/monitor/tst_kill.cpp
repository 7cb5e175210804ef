#include "MonitorFixture.h"
#include "support/ChildProcess.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QTest>

namespace {
// A real child listed as a port; it may ignore SIGTERM.
struct Child : ChildProcess {
    using ChildProcess::ChildProcess;
    ListeningPort port() const { return makePort(pid(), 4000, "sh"); }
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

    void failedSignalDoesNotRescan_data() {
        QTest::addColumn<qint32>("pid");
        QTest::newRow("pid 0 is a process group, never signalled") << 0;
        QTest::newRow("negative pid") << -1;
    }
    void failedSignalDoesNotRescan() {
        QFETCH(qint32, pid);
        MonitorFixture f;
        FakeScanner scanner;
        auto m = f.monitor(scanner);
        const KillResult result = QCoro::waitFor(m->kill(makePort(pid, 4000), false));
        QVERIFY(!result);
        QCOMPARE(result.error().kind, KillError::Case::failed);
        QCOMPARE(scanner.calls, 0);
    }

    void errorOfTheSignalIsPassedOn() {
        MonitorFixture f;
        FakeScanner scanner;
        auto m = f.monitor(scanner);
        m->terminate = [](qint32, quint64, bool) -> QCoro::Task<KillResult> { return cancelledPrompt(); };
        const KillResult result = QCoro::waitFor(m->kill(makePort(4242, 4000), false));
        QCOMPARE(result.error(), KillError::cancelled());
        QCOMPARE(scanner.calls, 0);
    }

private:
    static QCoro::Task<KillResult> cancelledPrompt() { co_return std::unexpected(KillError::cancelled()); }
};

QTEST_MAIN(TestKill)
#include "tst_kill.moc"
