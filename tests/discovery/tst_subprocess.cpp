/*
 * Exercises Subprocess::run against real programs and checks the status, the captured text, the
 * kind of failure and the elapsed time. Most tests go through runSync, which blocks until the
 * coroutine finishes, or through shell, which adds /bin/sh and unwraps the result. A run that
 * could not be carried out comes back as a Failure, while a timed-out run is still a Result with
 * timedOut set. The tests need a Unix system, since they rely on signals, process groups and tools
 * such as setsid.
 */
#include "discovery/ProcessQueries.h"
#include "discovery/Subprocess.h"
#include "support/Script.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>

using Subprocess::Result;

namespace {
// QCoro::waitFor spins an event loop until the task is done, so callers need a running
// QCoreApplication. The time-out is in seconds; nullopt for env or cwd means none was given.
std::expected<Result, Subprocess::Failure> runSync(const QString& path, const QStringList& args,
                                                   int timeout = 5,
                                                   std::optional<Subprocess::Environment> env = std::nullopt,
                                                   std::optional<QString> cwd = std::nullopt) {
    return QCoro::waitFor(Subprocess::run(path, args, std::move(env), std::move(cwd), timeout));
}

Result shell(const QString& script, int timeout = 5) {
    auto result = runSync("/bin/sh", {"-c", script}, timeout);
    // The QVERIFY macros return without a value, so they cannot be used in a function that returns
    // a Result; qFatal ends the whole test program instead.
    if (!result) qFatal("sh did not start: %s", qPrintable(result.error().message));
    return *result;
}
} // namespace

// Qt Test runs the private slots as tests; a slot whose name ends in _data fills the table that
// its namesake reads, one call per row, through QFETCH.
class TestSubprocess : public QObject {
    Q_OBJECT
private slots:
    void completesWithOutput_data() {
        QTest::addColumn<QString>("script");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("out");
        QTest::addColumn<QString>("err");

        QTest::newRow("both streams") << "echo out; echo err >&2; exit 3" << 3 << "out\n"
                                      << "err\n";
        QTest::newRow("nothing written") << "exit 0" << 0 << ""
                                         << "";
        // The raw string leaves the octal escapes for the shell's printf. Bytes 0xFF and 0xC0 are
        // never valid in UTF-8, so each must decode to one replacement character.
        QTest::newRow("invalid UTF-8 becomes U+FFFD")
            << R"(printf 'a\377b'; printf '\300' >&2)" << 0 << QString("a\uFFFDb") << QString("\uFFFD");
        // The status is the bare signal number 9, not the 137 (128 + 9) a shell would report.
        QTest::newRow("ended by a signal reports its number") << "kill -9 $$" << 9 << ""
                                                              << "";
        // Filling the stderr pipe before writing a byte to stdout must not stall the run.
        QTest::newRow("more stderr than a pipe holds, first")
            << "head -c 300000 /dev/zero | tr '\\0' x >&2; echo done" << 0 << "done\n"
            << QString(300000, u'x');
    }
    void completesWithOutput() {
        QFETCH(QString, script);
        QFETCH(int, status);
        QFETCH(QString, out);
        QFETCH(QString, err);
        const Result result = shell(script);
        QCOMPARE(result.status, status);
        QCOMPARE(result.stdoutText, out);
        QCOMPARE(result.stderrText, err);
        QVERIFY(!result.timedOut);
    }

    void environmentAndDirectoryAreTheChildsWhenGiven() {
        QTemporaryDir dir;
        const auto result = runSync("/usr/bin/env", {}, 5, Subprocess::Environment{{"ONLY", "this"}});
        QVERIFY(result);
        // And the run's mark, which no caller can set.
        QStringList lines = result->stdoutText.split(u'\n', Qt::SkipEmptyParts);
        // Exactly two lines show that the given environment replaces the inherited one instead of
        // being merged into it.
        QCOMPARE(lines.size(), 2);
        QCOMPARE(lines[0], QString("ONLY=this"));
        // The mark's value begins with the pid of this test process and a dot; what follows the
        // dot is left unchecked.
        QVERIFY2(
            lines[1].startsWith(QString("TIDEWELL_TOOL_RUN=%1.").arg(QCoreApplication::applicationPid())),
            qPrintable(lines[1]));
        const auto forged =
            runSync("/usr/bin/env", {}, 5, Subprocess::Environment{{"TIDEWELL_TOOL_RUN", "1.1"}});
        QVERIFY(forged);
        QVERIFY2(!forged->stdoutText.contains("=1.1"), qPrintable(forged->stdoutText));

        const auto inDir = runSync("/bin/pwd", {}, 5, std::nullopt, dir.path());
        QVERIFY(inDir);
        // pwd prints the physical path, so symlinks in the temporary directory's path must be
        // resolved before comparing.
        QCOMPARE(inDir->stdoutText.trimmed(), QFileInfo(dir.path()).canonicalFilePath());

        const auto inherited = runSync("/bin/sh", {"-c", "echo $HOME"});
        QCOMPARE(inherited->stdoutText.trimmed(), qEnvironmentVariable("HOME"));
    }

    // A shell would expand $HOME and *, and end the command at the semicolon. Here echo gets four
    // arguments and joins them with spaces.
    void argumentsAreNotInterpretedByAShell() {
        const auto result = runSync("/bin/echo", {"$HOME", "a b", ";", "*"});
        QVERIFY(result);
        QCOMPARE(result->stdoutText, QString("$HOME a b ; *\n"));
    }

    void launchFailures_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("directory");
        QTest::newRow("missing executable") << "/nonexistent/tool" << QString();
        QTest::newRow("not executable") << "/etc/hostname" << QString();
        // /bin/true would start, so only the directory can cause this failure.
        QTest::newRow("missing working directory") << "/bin/true"
                                                   << "/nonexistent/dir";
    }
    void launchFailures() {
        QFETCH(QString, path);
        QFETCH(QString, directory);
        QElapsedTimer clock;
        clock.start();
        // An empty directory column stands for no working directory at all, so the first two rows
        // fail on the path alone.
        const auto result = runSync(path, {}, 10, std::nullopt,
                                    directory.isEmpty() ? std::nullopt : std::optional(directory));
        QVERIFY(!result);
        QCOMPARE(result.error().kind, Subprocess::Failure::Kind::launch);
        QVERIFY(!result.error().message.isEmpty());
        // No time-out was armed: the failure comes back long before the 10 s limit would end a run.
        QVERIFY2(clock.elapsed() < 8000, qPrintable(QString::number(clock.elapsed())));
    }

    // A child still running at the time-out gets SIGTERM; one that ignores it gets SIGKILL 2 s later.
    void timeOut_data() {
        QTest::addColumn<QString>("script");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("out");
        QTest::addColumn<int>("minimumMs");
        // exec puts sleep in the shell's own process, so the signal ends that process and gives
        // status 15. The minimum of 900 ms sits just under the 1 s time-out to allow for timer
        // slack.
        QTest::newRow("ended by SIGTERM") << "echo started; exec sleep 30" << 15 << "started\n" << 900;
        // An ignored signal stays ignored across exec, so sleep survives SIGTERM. SIGKILL is due
        // at about 1 s + 2 s = 3 s, hence a minimum of 2500 ms.
        QTest::newRow("ignores SIGTERM, ended by SIGKILL")
            << "trap '' TERM; echo started; exec sleep 30" << 9 << "started\n"
            << 2500;
    }
    void timeOut() {
        QFETCH(QString, script);
        QFETCH(int, status);
        QFETCH(QString, out);
        QFETCH(int, minimumMs);
        QElapsedTimer clock;
        clock.start();
        const Result result = shell(script, 1);
        const auto elapsed = clock.elapsed();
        QVERIFY(result.timedOut);
        QCOMPARE(result.status, status);
        QCOMPARE(result.stdoutText, out);
        QVERIFY2(elapsed >= minimumMs && elapsed < 6000, qPrintable(QString::number(elapsed)));
    }

    // Tools that leave something behind: a wrapper script whose program outlives a SIGTERM to the script
    // alone, and a tool that exits while something it started keeps the pipes open. Each ends within the
    // time-out plus SIGKILL's 2 s and a second of grace, and takes everything it started with it.
    void runIsBoundedWhateverTheToolLeavesBehind_data() {
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("out");
        QTest::addColumn<int>("minimumMs");
        // Each script first prints $!, the pid of its background program, so the test can look
        // that process up after the run.
        QTest::newRow("wrapper script waiting on its program") << "sleep 3600 & echo $!; wait"
                                                               << "" << 900;
        QTest::newRow("wrapper script, both ignoring SIGTERM") << "trap '' TERM; sleep 3600 & echo $!; wait"
                                                               << "" << 2500;
        // The shell exits at once, yet the run must still count as timed out, because sleep holds
        // the write end of stdout.
        QTest::newRow("tool exits, its background job keeps stdout") << "sleep 3600 & echo $!; echo early"
                                                                     << "early\n"
                                                                     << 900;
        // setsid gives sleep a new session, so a signal sent to the tool's process group misses
        // it. A script's background job is not a group leader, so setsid does not fork and $!
        // stays the pid of sleep.
        QTest::newRow("a descendant that left the group") << "setsid sleep 3600 & echo $!; wait"
                                                          << "" << 900;
        // With its streams redirected, this descendant cannot be noticed through an open pipe
        // either. The foreground sleep keeps the tool itself running until the time-out.
        QTest::newRow("a descendant that left the group and closed the pipes")
            << "setsid sleep 3600 >/dev/null 2>&1 & echo $!; sleep 3600"
            << "" << 900;
    }
    void runIsBoundedWhateverTheToolLeavesBehind() {
        QFETCH(QString, script);
        QFETCH(QString, out);
        QFETCH(int, minimumMs);
        QTemporaryDir dir;
        const QString tool = writeScript(dir.filePath("wrapper"), script.toUtf8());
        QVERIFY(!tool.isEmpty());

        QElapsedTimer clock;
        clock.start();
        const auto result = runSync(tool, {}, 1);
        const auto elapsed = clock.elapsed();
        QVERIFY(result);
        QVERIFY(result->timedOut);
        // The upper bound is the 1 s time-out, 3 s for SIGKILL and grace, and 1 s of slack for a
        // busy machine.
        QVERIFY2(elapsed >= minimumMs && elapsed < 1000 + 3000 + 1000, qPrintable(QString::number(elapsed)));
        const QStringList lines = result->stdoutText.split(u'\n', Qt::SkipEmptyParts);
        QVERIFY(!lines.isEmpty());
        // Skips the pid line and its newline: for "12345\nearly\n" mid(6) leaves "early\n".
        QCOMPARE(result->stdoutText.mid(lines.first().size() + 1), out);

        // The background program is gone (or a zombie waiting for whoever inherited it).
        const qint32 left = lines.first().toInt();
        QVERIFY(left > 0);
        // The condition is polled afresh for up to 5 s, since a killed process may take a moment
        // to disappear.
        QTRY_VERIFY_WITH_TIMEOUT(!processRecord(left) || processRecord(left)->isZombie, 5000);
    }

    void outputPastTheLimitFailsTheRun_data() {
        QTest::addColumn<QString>("script");
        QTest::newRow("standard output") << "exec cat /dev/zero";
        QTest::newRow("standard error") << "exec cat /dev/zero >&2";
    }
    void outputPastTheLimitFailsTheRun() {
        QFETCH(QString, script);
        // No time-out: the limit alone ends a tool that would print forever.
        const auto result = QCoro::waitFor(
            Subprocess::run("/bin/sh", {"-c", script}, std::nullopt, std::nullopt, std::nullopt));
        QVERIFY(!result);
        QCOMPARE(result.error().kind, Subprocess::Failure::Kind::outputTooLarge);
        QCOMPARE(result.error().message, QString("printed more than 16 MiB"));
    }

    void outputUpToTheLimitIsKept() {
        // Output of exactly the limit must pass, which pins the boundary: only more than that
        // fails. Each zero byte decodes to one character, so the text's size equals the byte
        // count.
        const Result result = shell(QString("head -c %1 /dev/zero").arg(Subprocess::outputLimit));
        QCOMPARE(result.stdoutText.size(), Subprocess::outputLimit);
    }

    // With SIGCHLD ignored the kernel reaps the child itself and its status is lost; the run must end
    // with an error rather than wait for a status that never comes.
    void childReapedElsewhereEndsTheRunWithAnError() {
        // The disposition is process-wide, so the old one is put back before the checks: a failing
        // QVERIFY returns at once and would leave SIGCHLD ignored for later tests.
        struct sigaction ignore {
        }, previous{};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        ::sigaction(SIGCHLD, &ignore, &previous);
        const auto result = runSync("/bin/sh", {"-c", "echo hi"}, 5);
        ::sigaction(SIGCHLD, &previous, nullptr);
        QVERIFY(!result);
        QCOMPARE(result.error().kind, Subprocess::Failure::Kind::lostChild);
    }

    void manyRunsAtOnce() {
        std::vector<QCoro::Task<std::expected<Result, Subprocess::Failure>>> runs;
        // A QCoro task starts running when it is created, so all 20 children are launched in this
        // loop, before the first wait.
        for (int i = 0; i < 20; ++i)
            runs.push_back(Subprocess::run("/bin/sh", {"-c", QString("sleep 0.3; echo %1").arg(i)},
                                           std::nullopt, std::nullopt, 10));
        QElapsedTimer clock;
        clock.start();
        for (int i = 0; i < int(runs.size()); ++i) {
            const auto result = QCoro::waitFor(runs[i]);
            QVERIFY(result);
            // Each run must return its own number, which shows that output is not mixed up between
            // concurrent runs.
            QCOMPARE(result->stdoutText, QString("%1\n").arg(i));
        }
        // They ran side by side rather than one after another (20 × 0.3 s).
        QVERIFY2(clock.elapsed() < 5000, qPrintable(QString::number(clock.elapsed())));
    }
};

// Creates a QCoreApplication without a GUI, which supplies the event loop and needs no display.
QTEST_GUILESS_MAIN(TestSubprocess)
#include "tst_subprocess.moc"
