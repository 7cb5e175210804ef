#include "discovery/ProcessQueries.h"
#include "discovery/ProcessTermination.h"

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
Q_DECLARE_METATYPE(OptArgs)
Q_DECLARE_METATYPE(std::optional<ProcessRecord>)

namespace {
// A child that stays until the test ends it; optionally it ignores SIGTERM.
struct Child {
    QProcess process;
    Child(const QString& directory, const QStringList& arguments) {
        process.setWorkingDirectory(directory);
        process.start("/bin/sleep", arguments);
        process.waitForStarted();
    }
    explicit Child(bool ignoreTerminate) {
        process.start("/bin/sh", {"-c", ignoreTerminate ? "trap '' TERM; exec sleep 30" : "exec sleep 30"});
        process.waitForStarted();
        QTest::qWait(100); // let the shell install its trap before anyone signals it
    }
    ~Child() {
        process.kill();
        process.waitForFinished();
    }
    qint32 pid() const { return qint32(process.processId()); }
};

// A PID that no process holds: a child that has been reaped.
qint32 vanishedPid() {
    const pid_t pid = ::fork();
    if (pid == 0) ::_exit(0);
    ::waitpid(pid, nullptr, 0);
    return pid;
}

struct PkexecMode {
    QTemporaryFile record;
    explicit PkexecMode(const char* mode) {
        record.open();
        qputenv("FAKE_PKEXEC_MODE", mode);
        qputenv("FAKE_PKEXEC_RECORD", record.fileName().toUtf8());
    }
    QString arguments() {
        QFile f(record.fileName());
        f.open(QIODevice::ReadOnly);
        return QString::fromUtf8(f.readAll());
    }
};
} // namespace

class TestProcessQueries : public QObject {
    Q_OBJECT
private slots:
    void queriesOfARunningChild() {
        QTemporaryDir dir;
        Child child(dir.path(), {"30", "--"});
        const qint32 pid = child.pid();
        // Some kernels (gVisor among them) show an empty argument area for a moment after exec.
        QTRY_VERIFY(processArguments(pid));

        QCOMPARE(processPath(pid), std::optional<QString>(QFileInfo("/bin/sleep").canonicalFilePath()));
        QCOMPARE(processWorkingDirectory(pid), std::optional(QFileInfo(dir.path()).canonicalFilePath()));
        QCOMPARE(processArguments(pid), OptArgs(QStringList{"/bin/sleep", "30", "--"}));

        const auto record = processRecord(pid);
        QVERIFY(record);
        QVERIFY(!record->isZombie);
        QCOMPARE(record->effectiveUID, quint32(::geteuid()));
        const qint64 now = QDateTime::currentSecsSinceEpoch();
        QVERIFY2(qAbs(record->startSeconds - now) < 10,
                 qPrintable(QString::number(record->startSeconds - now)));
        QCOMPARE(processUserName(pid),
                 std::optional<QString>(QString::fromUtf8(::getpwuid(::geteuid())->pw_name)));
    }

    void vanishedProcessGivesNothing() {
        const qint32 pid = vanishedPid();
        QCOMPARE(processPath(pid), std::nullopt);
        QCOMPARE(processWorkingDirectory(pid), std::nullopt);
        QCOMPARE(processArguments(pid), std::nullopt);
        QCOMPARE(processRecord(pid), std::nullopt);
        QCOMPARE(processUserName(pid), std::nullopt);
        QCOMPARE(processRecord(0), std::nullopt);
        QCOMPARE(processRecord(-5), std::nullopt);
    }

    void argumentArea_data() {
        QTest::addColumn<QByteArray>("area");
        QTest::addColumn<OptArgs>("arguments");
        QTest::newRow("empty (kernel thread)") << QByteArray() << OptArgs();
        QTest::newRow("three arguments") << QByteArray("node\0server.js\0--port=3000\0", 27)
                                         << OptArgs(QStringList{"node", "server.js", "--port=3000"});
        QTest::newRow("rewritten title without NUL")
            << QByteArray("nginx: master process") << OptArgs(QStringList{"nginx: master process"});
        QTest::newRow("last string without NUL")
            << QByteArray("ruby\0app.rb", 11) << OptArgs(QStringList{"ruby", "app.rb"});
        QTest::newRow("empty argument kept")
            << QByteArray("a\0\0b\0", 5) << OptArgs(QStringList{"a", "", "b"});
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
        const QByteArray tail = " 1 1 1 0 -1 4194560 100 0 0 0 0 0 0 0 20 0 1 0 250 1000 100";
        QTest::newRow("running") << "42 (node) S" + tail
                                 << std::optional(ProcessRecord{250, 1000 + 2, 500000, false, 0});
        QTest::newRow("zombie") << "42 (node) Z" + tail
                                << std::optional(ProcessRecord{250, 1000 + 2, 500000, true, 0});
        QTest::newRow("name with parentheses and spaces")
            << "42 (a) b (c) R" + tail << std::optional(ProcessRecord{250, 1000 + 2, 500000, false, 0});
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
        QCOMPARE(userNameForUID(4242424), QString("4242424"));
    }

    void zombieCountsAsGone() {
        const pid_t pid = ::fork();
        if (pid == 0) ::_exit(0);
        QTRY_VERIFY(processRecord(pid) && processRecord(pid)->isZombie);
        QElapsedTimer clock;
        clock.start();
        QVERIFY(QCoro::waitFor(waitForExit(pid, std::chrono::seconds(3))));
        QVERIFY(clock.elapsed() < 1000);
        ::waitpid(pid, nullptr, 0);
    }

    void terminatingAVanishedPid() {
        const qint32 pid = vanishedPid();
        QElapsedTimer clock;
        clock.start();
        QVERIFY(QCoro::waitFor(terminateProcess(pid, false)));
        QVERIFY(QCoro::waitFor(waitForExit(pid, std::chrono::seconds(3))));
        QVERIFY(clock.elapsed() < 1000);
    }

    void survivorOfTerminateThenForced() {
        Child child(true);
        QVERIFY(QCoro::waitFor(terminateProcess(child.pid(), false)));
        QElapsedTimer clock;
        clock.start();
        QVERIFY(!QCoro::waitFor(waitForExit(child.pid(), std::chrono::seconds(3))));
        QVERIFY2(clock.elapsed() >= 2500 && clock.elapsed() < 6000,
                 qPrintable(QString::number(clock.elapsed())));

        QVERIFY(QCoro::waitFor(terminateProcess(child.pid(), true)));
        QVERIFY(QCoro::waitFor(waitForExit(child.pid(), std::chrono::seconds(1))));
    }

    void zeroTimeOutChecksOnce() {
        Child child(false);
        QElapsedTimer clock;
        clock.start();
        QVERIFY(!QCoro::waitFor(waitForExit(child.pid(), std::chrono::milliseconds(0))));
        QVERIFY(clock.elapsed() < 100);
    }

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
        QTest::newRow("gone meanwhile") << QByteArray("gone") << "TERM"
                                        << "";
        QTest::newRow("refused") << QByteArray("refused") << "KILL"
                                 << "Error executing command as another user: Not authorized";
    }
    void administratorPath() {
        QFETCH(QByteArray, mode);
        QFETCH(QString, signal);
        QFETCH(QString, error);
        PkexecMode pkexec(mode.constData());
        const auto outcome = QCoro::waitFor(terminateAsAdministrator(4242, signal, FAKE_PKEXEC));
        QCOMPARE(pkexec.arguments(), QString("/bin/kill\n-%1\n4242\n").arg(signal));
        if (error.isEmpty()) {
            QVERIFY(outcome);
        } else {
            QVERIFY(!outcome);
            QCOMPARE(outcome.error().description(), error);
        }
    }

    // Run as "nobody" against this (root's) process: the signal is refused, so the privileged path runs.
    void refusedSignalGoesThroughTheAdministrator_data() {
        QTest::addColumn<QByteArray>("mode");
        QTest::addColumn<QString>("signal");
        QTest::addColumn<QString>("outcome");
        QTest::newRow("granted") << QByteArray("ok") << "KILL"
                                 << "ok";
        QTest::newRow("dismissed") << QByteArray("dismissed") << "TERM"
                                   << "Authentication cancelled";
    }
    void refusedSignalGoesThroughTheAdministrator() {
        QFETCH(QByteArray, mode);
        QFETCH(QString, signal);
        QFETCH(QString, outcome);
        if (::geteuid() != 0 || !QFile::exists("/usr/bin/setpriv"))
            QSKIP("needs root and setpriv to act as another user");
        QProcess probe;
        probe.start("/usr/bin/setpriv", {"--reuid=65534", "--regid=65534", "--clear-groups", "/usr/bin/test",
                                         "-x", TERMINATE_HELPER, "-a", "-x", FAKE_PKEXEC});
        if (!probe.waitForFinished(10000) || probe.exitCode() != 0)
            QSKIP("the build folder is not open to other users");
        QTemporaryDir dir;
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
        helper.start("/usr/bin/setpriv", {"--reuid=65534", "--regid=65534", "--clear-groups",
                                          TERMINATE_HELPER, pid, signal, FAKE_PKEXEC});
        QVERIFY(helper.waitForFinished(10000));
        QCOMPARE(QString::fromUtf8(helper.readAllStandardOutput()).trimmed(), outcome);
        QFile recorded(record);
        QVERIFY(recorded.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(recorded.readAll()), QString("/bin/kill\n-%1\n%2\n").arg(signal, pid));
    }

    void administratorToolMissing() {
        const auto outcome = QCoro::waitFor(terminateAsAdministrator(4242, "TERM", "/nonexistent/pkexec"));
        QVERIFY(!outcome);
        QCOMPARE(outcome.error().kind, KillError::Case::failed);
        QVERIFY(!outcome.error().description().isEmpty());
    }

    void killErrorTexts() {
        QCOMPARE(KillError::cancelled().description(), QString("Authentication cancelled"));
        QCOMPARE(KillError::stillRunning().description(),
                 QString("Still running. Right-click to Force Kill"));
        QCOMPARE(KillError::failed("Operation not permitted").description(),
                 QString("Operation not permitted"));
    }
};

QTEST_GUILESS_MAIN(TestProcessQueries)
#include "tst_processqueries.moc"
