/*
 * Tests how a process is looked up by PID, how its end is awaited and how it is killed, using live
 * children, reaped PIDs and raw /proc text. The kill tests take three routes: a direct signal, a
 * fake pkexec that records its arguments, and the helper program run by itself. A kill names a PID
 * together with its start time in ticks, because the number alone may belong to another process
 * later. The binary has a second role too: started with TIDEWELL_WAIT_FOR set, it runs a single
 * wait and reports through its exit status.
 */
#include "discovery/ProcessQueries.h"
#include "discovery/ProcessTermination.h"
#include "support/ChildProcess.h"
#include "support/FakePkexec.h"

#include "support/Unprivileged.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTest>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

using OptArgs = std::optional<QStringList>;
// QFETCH and addColumn carry values through QVariant, so both optional types must be known to the
// meta-type system before a data table can hold them.
Q_DECLARE_METATYPE(OptArgs)
Q_DECLARE_METATYPE(std::optional<ProcessRecord>)

namespace {
// A child that stays until the test ends it; optionally it ignores SIGTERM.
struct Child {
    QProcess process;
    // The working directory has to be set before start(), since the child takes it over when it is
    // launched.
    Child(const QString& directory, const QStringList& arguments) {
        process.setWorkingDirectory(directory);
        process.start("/bin/sleep", arguments);
        process.waitForStarted();
    }
    // SIGKILL cannot be ignored, so the wait is short; it also reaps the child, which leaves no
    // zombie behind for later tests.
    ~Child() {
        process.kill();
        process.waitForFinished();
    }
    qint32 pid() const { return qint32(process.processId()); }
};

// A kernel thread: a child of kthreadd, PID 2. Zero when none is visible.
qint32 kernelThread() {
    QProcess ps;
    // "pid=" prints the column without a header, so the first output line is already a PID. With
    // no output, split() still yields one empty element and toInt() turns it into 0.
    ps.start("/bin/ps", {"-o", "pid=", "--ppid", "2"});
    ps.waitForFinished(10000);
    return ps.readAllStandardOutput().split('\n').first().trimmed().toInt();
}

// A PID that no process holds: a child that has been reaped.
qint32 vanishedPid() {
    const pid_t pid = ::fork();
    // _exit() skips the exit handlers and static destructors that the child copied from the test
    // process.
    if (pid == 0) ::_exit(0);
    ::waitpid(pid, nullptr, 0);
    // Reaping has released the number. It could be given out again later, so callers use it right
    // away.
    return pid;
}
} // namespace

// QtTest runs the private slots as tests. A slot named like another plus "_data" fills the table
// first, and the test then runs once for each row, reading its columns by name with QFETCH.
class TestProcessQueries : public QObject {
    Q_OBJECT
private slots:
    void queriesOfARunningChild() {
        QTemporaryDir dir;
        Child child(dir.path(), {"30", "--"});
        const qint32 pid = child.pid();
        // Some kernels (gVisor among them) show an empty argument area for a moment after exec.
        QTRY_VERIFY(processArguments(pid));

        // /bin is a link to /usr/bin on many systems, so the expected path is resolved before it
        // is compared with the path of the running executable. The temporary folder below is
        // resolved for the same reason.
        QCOMPARE(processPath(pid), std::optional<QString>(QFileInfo("/bin/sleep").canonicalFilePath()));
        QCOMPARE(processWorkingDirectory(pid), std::optional(QFileInfo(dir.path()).canonicalFilePath()));
        // The program name counts as the first argument, and the closing "--" must come back
        // although sleep gives it no meaning.
        QCOMPARE(processArguments(pid), OptArgs(QStringList{"/bin/sleep", "30", "--"}));

        const auto record = processRecord(pid);
        QVERIFY(record);
        QVERIFY(!record->isZombie);
        QCOMPARE(record->effectiveUID, quint32(::geteuid()));
        const qint64 now = QDateTime::currentSecsSinceEpoch();
        // The start is worked out from boot time plus ticks, so it need not equal the wall clock
        // to the second; ten seconds leave room for rounding and a slow machine.
        QVERIFY2(qAbs(record->startSeconds - now) < 10,
                 qPrintable(QString::number(record->startSeconds - now)));
        QCOMPARE(processUserName(pid),
                 std::optional<QString>(QString::fromUtf8(::getpwuid(::geteuid())->pw_name)));
    }

    // An argument area of several pages is read whole, as the kernel hands it out a page at a time.
    void aLongArgumentAreaIsReadWhole() {
        QTemporaryDir dir;
        // The area takes 11 bytes for "/bin/sleep", 3 for "30" and 3000 times 2 for the zeros,
        // each with its NUL: 6014 bytes, more than one page of 4096. GNU sleep adds its arguments
        // up, so the zeros leave the duration at 30 seconds.
        const QStringList arguments = QStringList{"30"} + QStringList(3000, "0");
        Child child(dir.path(), arguments);
        QTRY_VERIFY(processArguments(child.pid()));
        QCOMPARE(processArguments(child.pid()), OptArgs(QStringList{"/bin/sleep"} + arguments));
    }

    void vanishedProcessGivesNothing() {
        const qint32 pid = vanishedPid();
        QCOMPARE(processPath(pid), std::nullopt);
        QCOMPARE(processWorkingDirectory(pid), std::nullopt);
        QCOMPARE(processArguments(pid), std::nullopt);
        QCOMPARE(processRecord(pid), std::nullopt);
        QCOMPARE(processUserName(pid), std::nullopt);
        // Zero and negative numbers name no single process, so they give nothing, just like a PID
        // that has gone.
        QCOMPARE(processRecord(0), std::nullopt);
        QCOMPARE(processRecord(-5), std::nullopt);
    }

    void argumentArea_data() {
        QTest::addColumn<QByteArray>("area");
        QTest::addColumn<OptArgs>("arguments");
        QTest::newRow("empty (kernel thread)") << QByteArray() << OptArgs();
        // The length is passed because a QByteArray made from a bare literal would stop at the
        // first NUL. Here it is 5 + 10 + 12 = 27, which takes in the last argument's NUL but not
        // the one the compiler adds.
        QTest::newRow("three arguments") << QByteArray("node\0server.js\0--port=3000\0", 27)
                                         << OptArgs(QStringList{"node", "server.js", "--port=3000"});
        // A process may overwrite its argument area with a title. Without any NUL the whole text
        // is one argument, spaces included.
        QTest::newRow("rewritten title without NUL")
            << QByteArray("nginx: master process") << OptArgs(QStringList{"nginx: master process"});
        QTest::newRow("last string without NUL")
            << QByteArray("ruby\0app.rb", 11) << OptArgs(QStringList{"ruby", "app.rb"});
        // Two NULs in a row enclose an empty argument, which must stay so that later arguments
        // keep their positions. The NUL at the very end closes "b" and does not start a fourth
        // argument.
        QTest::newRow("empty argument kept")
            << QByteArray("a\0\0b\0", 5) << OptArgs(QStringList{"a", "", "b"});
        // The byte 0xFF cannot occur in UTF-8, so it is decoded to the replacement character and
        // the argument is kept.
        QTest::newRow("invalid UTF-8")
            << QByteArray("x\xff\0", 3) << OptArgs(QStringList{QString("x\uFFFD")});
    }
    void argumentArea() {
        QFETCH(QByteArray, area);
        QFETCH(OptArgs, arguments);
        QCOMPARE(parseArgumentArea(area), arguments);
    }

    void statLine_data() {
        QTest::addColumn<QByteArray>("stat");
        QTest::addColumn<std::optional<ProcessRecord>>("record");
        // These are the fields after the state letter, starting with the fourth of /proc/PID/stat.
        // The 250 is field 22, the start time in clock ticks since boot.
        const QByteArray tail = " 1 1 1 0 -1 4194560 100 0 0 0 0 0 0 0 20 0 1 0 250 1000 100";
        // With boot at second 1000 and 100 ticks a second, 250 ticks are 2 whole seconds and 50
        // ticks over: second 1002 and 500000 microseconds. The line carries no user ID, so that
        // member stays 0.
        QTest::newRow("running") << "42 (node) S" + tail
                                 << std::optional(ProcessRecord{250, 1000 + 2, 500000, false, 0});
        QTest::newRow("zombie") << "42 (node) Z" + tail
                                << std::optional(ProcessRecord{250, 1000 + 2, 500000, true, 0});
        // The kernel does not escape the name, so it has to end at the last closing parenthesis.
        // Cutting at the first one would take "b" for the state and shift the fields behind it.
        QTest::newRow("name with parentheses and spaces")
            << "42 (a) b (c) R" + tail << std::optional(ProcessRecord{250, 1000 + 2, 500000, false, 0});
        // The line breaks off before the start time, so no record is given rather than one with a
        // made-up start.
        QTest::newRow("truncated") << QByteArray("42 (node) S 1 1") << std::optional<ProcessRecord>();
        QTest::newRow("no name") << QByteArray("garbage") << std::optional<ProcessRecord>();
    }
    void statLine() {
        QFETCH(QByteArray, stat);
        QFETCH(std::optional<ProcessRecord>, record);
        QCOMPARE(parseStatLine(stat, 1000, 100), record);
    }

    void userNames() {
        QCOMPARE(userNameForUID(0), QString("root"));
        // An ID with no account behind it falls back to its decimal digits.
        QCOMPARE(userNameForUID(4242424), QString("4242424"));
    }

    void zombieCountsAsGone() {
        const pid_t pid = ::fork();
        if (pid == 0) ::_exit(0);
        // The child is deliberately not reaped yet, so it stays as a zombie. The check is repeated
        // because the child may not have run its _exit() by the first look.
        QTRY_VERIFY(processRecord(pid) && processRecord(pid)->isZombie);
        QElapsedTimer clock;
        clock.start();
        QVERIFY(QCoro::waitFor(waitForExit(pid, std::chrono::seconds(3))));
        // Well under the 3 seconds allowed: the wait must notice the zombie and not merely run
        // out. waitpid() comes after this, as reaping first would turn the case into that of a
        // vanished PID.
        QVERIFY(clock.elapsed() < 2500);
        ::waitpid(pid, nullptr, 0);
    }

    void terminatingAVanishedPid() {
        const qint32 pid = vanishedPid();
        QElapsedTimer clock;
        clock.start();
        // A process that is already gone counts as success, although the start time 1 matches
        // nothing. This differs from a PID held by another process, which is an error in
        // aReusedPidIsNotSignalled.
        QVERIFY(QCoro::waitFor(terminateProcess(pid, 1, false)));
        QVERIFY(QCoro::waitFor(waitForExit(pid, std::chrono::seconds(3))));
        QVERIFY(clock.elapsed() < 2500);
    }

    void survivorOfTerminateThenForced() {
        ChildProcess child(true);
        // Success here means that the signal was delivered, not that the process ended; the wait
        // that follows finds the child still running.
        QVERIFY(QCoro::waitFor(terminateProcess(child.pid(), *processStartTicks(child.pid()), false)));
        QElapsedTimer clock;
        clock.start();
        QVERIFY(!QCoro::waitFor(waitForExit(child.pid(), std::chrono::seconds(3))));
        // The lower bound shows that the wait used its 3 seconds before giving up, with some slack
        // for timer precision; the upper one allows for a busy machine.
        QVERIFY2(clock.elapsed() >= 2500 && clock.elapsed() < 6000,
                 qPrintable(QString::number(clock.elapsed())));

        // The forced kill cannot be ignored, so one second is enough for the same child to end.
        QVERIFY(QCoro::waitFor(terminateProcess(child.pid(), *processStartTicks(child.pid()), true)));
        QVERIFY(QCoro::waitFor(waitForExit(child.pid(), std::chrono::seconds(1))));
    }

    // A desktop user waits on root's processes too (a row killed through the administrator's prompt): the
    // pidfd opens for any process, so the wait sees the end of one it may not signal, and a time-out of one
    // that goes on. This test's own binary runs the waiting side as an unprivileged account.
    void anUnprivilegedUserWaitsForAnotherUsersProcess_data() {
        QTest::addColumn<bool>("ends");
        QTest::newRow("ends") << true;
        QTest::newRow("goes on") << false;
    }
    void anUnprivilegedUserWaitsForAnotherUsersProcess() {
        QFETCH(bool, ends);
        // Only root may switch to another account, and setpriv is the tool that does it here.
        if (::geteuid() != 0 || !QFile::exists("/usr/bin/setpriv"))
            SKIP_OR_FAIL_IN_CI("needs root and setpriv to act as another user");
        ChildProcess child(false);
        QProcess waiter;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // These two variables reach the second copy of this binary through setpriv. main() sees
        // the first and runs waitingSide() instead of the tests.
        environment.insert("TIDEWELL_WAIT_FOR", QString::number(child.pid()));
        environment.insert("TIDEWELL_WAIT_EXPECT", ends ? "ended" : "running");
        waiter.setProcessEnvironment(environment);
        waiter.start("/usr/bin/setpriv", asUnprivileged() << QCoreApplication::applicationFilePath());
        QVERIFY(waiter.waitForStarted(5000));
        if (ends) {
            // Half a second gives the other side time to start waiting, so that it normally sees
            // the process end during the wait and not before it.
            QTest::qWait(500);
            ::kill(child.pid(), SIGKILL); // a zombie of ours until reaped: ended, as the wait counts it
        }
        // The other side waits 10 seconds at most, so 15 leave it time to start and to report its
        // own failure first.
        if (!waiter.waitForFinished(15000)) {
            waiter.kill();
            QFAIL("the unprivileged side did not finish");
        }
        const QByteArray said = waiter.readAllStandardOutput() + waiter.readAllStandardError();
        // setpriv says this when the account may not reach or run the test binary, which tells
        // nothing about the wait itself.
        if (said.contains("cannot execute") || said.contains("Permission denied"))
            SKIP_OR_FAIL_IN_CI("the build folder is not open to other users");
        QVERIFY2(waiter.exitStatus() == QProcess::NormalExit && waiter.exitCode() == 0, said.constData());
    }

    void zeroTimeOutChecksOnce() {
        ChildProcess child(false);
        QElapsedTimer clock;
        clock.start();
        // With no time allowed, the state is looked at once and a running process gives false at
        // once; other tests rely on this to check that a process is still alive.
        QVERIFY(!QCoro::waitFor(waitForExit(child.pid(), std::chrono::milliseconds(0))));
        QVERIFY(clock.elapsed() < 100);
    }

    // The PID of the listed process now names another one (the scan's start time differs): nothing is
    // signalled and the kill says so.
    void aReusedPidIsNotSignalled() {
        ChildProcess child(false);
        const auto started = processStartTicks(child.pid());
        QVERIFY(started);
        // One tick more than the real start time is enough to make it another process. The kill is
        // forced, so a signal sent by mistake would surely end the child and show up in the last
        // check.
        const auto outcome = QCoro::waitFor(terminateProcess(child.pid(), *started + 1, true));
        QVERIFY(!outcome);
        QCOMPARE(outcome.error().description(), QString("No such process"));
        QVERIFY(!QCoro::waitFor(waitForExit(child.pid(), std::chrono::milliseconds(0))));
    }

    // A listing without a start time cannot say which process it meant: nothing is signalled.
    void noStartTimeNoKill() {
        ChildProcess child(false);
        // A start time of 0 stands for "not known" and is turned down before any comparison.
        const auto outcome = QCoro::waitFor(terminateProcess(child.pid(), 0, true));
        QVERIFY(!outcome);
        QVERIFY2(outcome.error().description().startsWith("Cannot verify this process"),
                 qPrintable(outcome.error().description()));
        // A signal sent by mistake may take a moment to show, so the child is watched for 300
        // milliseconds instead of being looked at once.
        QVERIFY(!QCoro::waitFor(waitForExit(child.pid(), std::chrono::milliseconds(300))));
    }

    // Each row pairs a way for the fake pkexec to behave with the text the user should get. Known
    // failures get a sentence of their own with pkexec's words in brackets, other output is passed
    // on as it is, and silence is reported by its exit status.
    void administratorPath_data() {
        QTest::addColumn<QByteArray>("mode");
        QTest::addColumn<QString>("signal");
        QTest::addColumn<QString>("error"); // empty: success
        QTest::newRow("granted, TERM") << QByteArray("ok") << "TERM"
                                       << "";
        QTest::newRow("granted, KILL") << QByteArray("ok") << "KILL"
                                       << "";
        QTest::newRow("dismissed") << QByteArray("dismissed") << "TERM"
                                   << "Authentication cancelled";
        QTest::newRow("PID taken over meanwhile") << QByteArray("replaced") << "TERM"
                                                  << "No such process";
        QTest::newRow("refused") << QByteArray("refused") << "KILL"
                                 << "Not authorized to end another user's process (pkexec: Error executing "
                                    "command as another user: Not authorized)";
        QTest::newRow("no authentication agent")
            << QByteArray("noagent") << "TERM"
            << "The administrator's password was not asked: no authentication agent is running (pkexec: Error "
               "executing command as another user: No authentication agent found.)";
        QTest::newRow("no authorization service")
            << QByteArray("nopolkit") << "TERM"
            << "The administrator's password was not asked: the system's authorization service cannot be reached "
               "(pkexec: Error getting authority: Error initializing authority: Could not connect: No such file "
               "or directory)";
        QTest::newRow("anything else, as pkexec says it") << QByteArray("other") << "TERM"
                                                          << "pkexec must be setuid root";
        QTest::newRow("failed, nothing said") << QByteArray("silent") << "TERM"
                                              << "pkexec exited with status 3";
    }
    void administratorPath() {
        QFETCH(QByteArray, mode);
        QFETCH(QString, signal);
        QFETCH(QString, error);
        // The mode has to be in place before the call below starts the fake pkexec.
        PkexecMode pkexec(mode.constData());
        const auto outcome = QCoro::waitFor(
            terminateAsAdministrator(4242, 777, signal, FAKE_PKEXEC, "/usr/libexec/tidewell-kill"));
        // The fake records one argument a line: helper path, PID, start ticks, signal. This is
        // checked for failing rows as well, since the request is the same whatever the answer.
        QCOMPARE(pkexec.arguments(), QString("/usr/libexec/tidewell-kill\n4242\n777\n%1\n").arg(signal));
        if (error.isEmpty()) {
            QVERIFY(outcome);
        } else {
            QVERIFY(!outcome);
            QCOMPARE(outcome.error().description(), error);
        }
    }

    // The helper that runs as root: exact arguments or nothing, the start time must match, and what it
    // ends is a listener, never the system's or a namespace's first process or a kernel thread.
    void helperChecksArgumentsAndIdentity_data() {
        // The exit status tells the refusals apart: 2 for arguments that are not in the exact
        // form, 1 for a well-formed request that is turned down because of the process it names,
        // and 0 when the signal was sent.
        QTest::addColumn<QString>("target"); // what "PID" and "TICKS" stand for
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("said"); // the start of what it says on standard error; {pid} is the PID
        QTest::addColumn<bool>("ended");
        const QString listener = "listener";
        QTest::newRow("matching, TERM") << listener << QStringList{"PID", "TICKS", "TERM"} << 0 << "" << true;
        QTest::newRow("matching, KILL") << listener << QStringList{"PID", "TICKS", "KILL"} << 0 << "" << true;
        // A live child cannot have started at tick 1 of the running system, so this is a valid
        // request for some other process.
        QTest::newRow("other start time")
            << listener << QStringList{"PID", "1", "KILL"} << 1 << "No such process" << false;
        QTest::newRow("too few") << listener << QStringList{"PID", "TICKS"} << 2 << "usage" << false;
        QTest::newRow("too many") << listener << QStringList{"PID", "TICKS", "KILL", "x"} << 2 << "usage"
                                  << false;
        // For kill(), PID 0 means the caller's whole process group and -1 every process it may
        // signal. For a program running as root both would be disastrous, so they have to fail as
        // malformed arguments.
        QTest::newRow("PID 0") << listener << QStringList{"0", "TICKS", "KILL"} << 2 << "usage" << false;
        QTest::newRow("PID -1") << listener << QStringList{"-1", "TICKS", "KILL"} << 2 << "usage" << false;
        // Common number parsers accept a leading sign or blank; the helper must take digits alone.
        QTest::newRow("PID with a sign")
            << listener << QStringList{"+PID", "TICKS", "KILL"} << 2 << "usage" << false;
        QTest::newRow("PID with blanks")
            << listener << QStringList{" PID", "TICKS", "KILL"} << 2 << "usage" << false;
        QTest::newRow("no start time")
            << listener << QStringList{"PID", "0", "KILL"} << 2 << "usage" << false;
        QTest::newRow("start time not a number")
            << listener << QStringList{"PID", "12x", "KILL"} << 2 << "usage" << false;
        QTest::newRow("another signal")
            << listener << QStringList{"PID", "TICKS", "HUP"} << 2 << "usage" << false;
        QTest::newRow("a signal number")
            << listener << QStringList{"PID", "TICKS", "-9"} << 2 << "usage" << false;
        QTest::newRow("a process with no listener") << "sleeper" << QStringList{"PID", "TICKS", "KILL"} << 1
                                                    << "Process {pid} holds no listening socket" << false;
        QTest::newRow("the system's first process") << "init" << QStringList{"PID", "TICKS", "TERM"} << 1
                                                    << "Process 1 is the system's first process" << false;
        QTest::newRow("a kernel thread") << "kernel thread" << QStringList{"PID", "TICKS", "TERM"} << 1
                                         << "Process {pid} is a kernel thread" << false;
        // Ending the first process of a PID namespace makes the kernel kill everything else in it,
        // so holding a listening socket is not enough to be accepted.
        QTest::newRow("a PID namespace's first process, listening")
            << "namespace init" << QStringList{"PID", "TICKS", "KILL"} << 1
            << "Process {pid} is the first process of its PID namespace" << false;
    }
    void helperChecksArgumentsAndIdentity() {
        QFETCH(QString, target);
        QFETCH(QStringList, arguments);
        QFETCH(int, status);
        QFETCH(QString, said);
        QFETCH(bool, ended);
        // The children sit in optionals so that a row starts just the one it needs, and it lives
        // until the test returns.
        std::optional<ListeningChild> listening;
        std::optional<ChildProcess> sleeping;
        qint32 pid = 0;
        if (target == u"listener") {
            pid = listening.emplace().pid();
        } else if (target == u"namespace init") {
            if (::geteuid() != 0) SKIP_OR_FAIL_IN_CI("needs root to make a PID namespace");
            // unshare puts its forked child into a new PID namespace as its first process, while
            // the PID used here is the one seen from outside.
            pid = listening.emplace(QStringList{"/usr/bin/unshare", "--pid", "--fork", "--kill-child"}).pid();
            if (pid == 0) QSKIP("this machine does not allow a new PID namespace");
        } else if (target == u"sleeper") {
            pid = sleeping.emplace(false).pid();
        } else if (target == u"init") {
            pid = 1;
        } else {
            pid = kernelThread();
            if (pid == 0) QSKIP("no kernel thread is visible here");
        }
        QVERIFY(pid > 0);
        // If no start time can be read, 0 is passed, which the helper rejects with status 2, so
        // the row fails instead of testing something else.
        const QString ticks = QString::number(processStartTicks(pid).value_or(0));
        // Real numbers can be filled in only now that the child runs. With PID 4321, " PID"
        // becomes " 4321" and "+PID" becomes "+4321", so the malformed rows differ from a valid
        // one by a single character.
        for (QString& argument : arguments)
            argument.replace("PID", QString::number(pid)).replace("TICKS", ticks);
        QProcess helper;
        helper.start(KILL_HELPER, arguments);
        QVERIFY(helper.waitForFinished(10000));
        QCOMPARE(helper.exitCode(), status);
        const QString error = QString::fromUtf8(helper.readAllStandardError());
        // A row that expects no message demands a silent helper; otherwise only the start is
        // compared, so the rest of the message may vary.
        QVERIFY2(said.isEmpty() ? error.isEmpty()
                                : error.startsWith(QString(said).replace("{pid}", QString::number(pid))),
                 qPrintable(error));
        // A refused child is looked at once, while a signalled one gets 3 seconds to end. For the
        // remaining targets it is enough that a start time can still be read.
        if (target == u"listener" || target == u"sleeper")
            QCOMPARE(QCoro::waitFor(waitForExit(pid, std::chrono::seconds(ended ? 3 : 0))), ended);
        else
            QVERIFY(processStartTicks(pid));
    }

    // Run as "nobody" against this (root's) process: the signal is refused, so the privileged path runs,
    // with the identity the listing gave. A listing without a start time never reaches the prompt.
    void refusedSignalGoesThroughTheAdministrator_data() {
        QTest::addColumn<QByteArray>("mode");
        QTest::addColumn<QString>("signal");
        QTest::addColumn<bool>("known"); // whether the listing gave a start time
        QTest::addColumn<QString>("outcome");
        QTest::newRow("granted") << QByteArray("ok") << "KILL" << true << "ok";
        QTest::newRow("dismissed") << QByteArray("dismissed") << "TERM" << true << "Authentication cancelled";
        QTest::newRow("no start time")
            << QByteArray("ok") << "KILL" << false
            << "Cannot verify this process: its start time could not be read when it "
               "was listed, so nothing was signalled";
    }
    void refusedSignalGoesThroughTheAdministrator() {
        QFETCH(QByteArray, mode);
        QFETCH(QString, signal);
        QFETCH(bool, known);
        QFETCH(QString, outcome);
        if (::geteuid() != 0 || !QFile::exists("/usr/bin/setpriv"))
            SKIP_OR_FAIL_IN_CI("needs root and setpriv to act as another user");
        QProcess probe;
        // Runs test as the other account to ask whether both programs can be executed from there.
        // A closed folder anywhere on the way makes it fail, and the case is skipped instead of
        // blamed on the kill.
        probe.start("/usr/bin/setpriv",
                    asUnprivileged() << "/usr/bin/test" << "-x" << TERMINATE_HELPER << "-a" << "-x" << FAKE_PKEXEC);
        if (!probe.waitForFinished(10000) || probe.exitCode() != 0)
            SKIP_OR_FAIL_IN_CI("the build folder is not open to other users");
        QTemporaryDir dir;
        // QTemporaryDir gives access to its owner alone, but the fake pkexec runs as the other
        // account and must create its record in there.
        QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                              QFileDevice::ExeOwner | QFileDevice::ReadOther |
                                              QFileDevice::WriteOther | QFileDevice::ExeOther);
        const QString record = dir.filePath("record");
        QProcess helper;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("FAKE_PKEXEC_MODE", mode);
        env.insert("FAKE_PKEXEC_RECORD", record);
        helper.setProcessEnvironment(env);
        const QString pid = QString::number(QCoreApplication::applicationPid());
        // The target is this test process itself, which belongs to root, so the other account's
        // direct signal is refused by the kernel. The value 0 plays a listing that had no start
        // time.
        const quint64 ticks = known ? *processStartTicks(qint32(QCoreApplication::applicationPid())) : 0;
        helper.start("/usr/bin/setpriv", asUnprivileged() << TERMINATE_HELPER << pid << QString::number(ticks)
                                                          << signal << FAKE_PKEXEC);
        QVERIFY(helper.waitForFinished(10000));
        QCOMPARE(QString::fromUtf8(helper.readAllStandardOutput()).trimmed(), outcome);
        QFile recorded(record);
        // The record exists only if the fake pkexec was run, so its absence shows that the user
        // was never prompted.
        QCOMPARE(recorded.exists(), known);
        if (!known) return;
        QVERIFY(recorded.open(QIODevice::ReadOnly));
        QCOMPARE(
            QString::fromUtf8(recorded.readAll()),
            QString("/usr/libexec/tidewell-kill\n%1\n%2\n%3\n").arg(pid, QString::number(ticks), signal));
    }

    void administratorToolMissing() {
        // The path does not exist, so the failure comes from starting the tool, and the message
        // has to name the path that was asked for.
        const auto outcome =
            QCoro::waitFor(terminateAsAdministrator(4242, 777, "TERM", "/nonexistent/pkexec", KILL_HELPER));
        QVERIFY(!outcome);
        QCOMPARE(outcome.error().description(),
                 QString("Ending another user's process needs /nonexistent/pkexec, which is not installed"));
    }

    void killErrorTexts() {
        QCOMPARE(KillError::cancelled().description(), QString("Authentication cancelled"));
        QCOMPARE(KillError::stillRunning().description(),
                 QString("Still running. Right-click to Force Kill"));
        QCOMPARE(KillError::failed("Operation not permitted").description(),
                 QString("Operation not permitted"));
    }
};

// The unprivileged side of anUnprivilegedUserWaitsForAnotherUsersProcess: the wait, as the account it
// runs as, and whether it came out as expected (status 0) or not (1).
int waitingSide() {
    const bool expectEnd = qgetenv("TIDEWELL_WAIT_EXPECT") == "ended";
    const qint32 pid = qEnvironmentVariableIntValue("TIDEWELL_WAIT_FOR");
    // Zero also results when the variable is no number. Still being root would make the wait prove
    // nothing about another account, so it counts as a failure.
    if (::geteuid() == 0 || pid <= 0) return 1;
    // An expected end gets 10 seconds, far more than the half second before the kill; for a
    // process that goes on, one second shows that the wait times out. Status 0 means that result
    // and expectation agree.
    return QCoro::waitFor(waitForExit(pid, std::chrono::seconds(expectEnd ? 10 : 1))) == expectEnd ? 0 : 1;
}

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // This comes after the application object, whose event loop the wait runs on, and before the
    // tests, which the second copy would otherwise run all over again.
    if (qEnvironmentVariableIsSet("TIDEWELL_WAIT_FOR")) return waitingSide();
    TestProcessQueries test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_processqueries.moc"
