#include "discovery/ProcessList.h"

#include "support/Unprivileged.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <sys/wait.h>
#include <unistd.h>

namespace {
// A child with a second thread: it prints its PID and the thread's ID, then waits for its input to end.
struct Threaded {
    QProcess child;
    qint32 pid = 0, thread = 0;

    bool start() {
        child.start("/usr/bin/python3",
                    {"-c", "import os,sys,threading\n"
                           "ready=threading.Event();tid=[0]\n"
                           "def run():\n tid[0]=threading.get_native_id();ready.set();sys.stdin.read()\n"
                           "threading.Thread(target=run,daemon=True).start();ready.wait()\n"
                           "print(os.getpid(),tid[0],flush=True);sys.stdin.read()\n"});
        if (!child.waitForStarted() || !child.waitForReadyRead(20000)) return false;
        const QList<QByteArray> ids = child.readLine().trimmed().split(' ');
        if (ids.size() != 2) return false;
        pid = ids[0].toInt();
        thread = ids[1].toInt();
        return pid > 0 && thread > 0 && thread != pid;
    }
    bool end() {
        child.closeWriteChannel();
        return child.waitForFinished(10000);
    }
};
} // namespace

class TestProcessList : public QObject {
    Q_OBJECT
private slots:
    // Between whole listings a process started since is found by the kernel's counters, its threads are
    // not processes, and one that has ended is forgotten by the next whole listing. A busy machine (a
    // test suite beside it) may give out more PIDs between two looks than a range covers, or wrap them:
    // the test waits for a quiet moment, a few tries.
    void processesStartedSinceAreFoundWithoutAWholeListing() {
        for (int attempt = 0; attempt < 20; ++attempt) {
            ProcessList list("/proc");
            auto clock = std::chrono::steady_clock::now();
            list.clock = [&clock] { return clock; };
            const auto first = list.now();
            QVERIFY(first && first->whole);
            QVERIFY(first->all.contains(qint32(::getpid())));

            Threaded server;
            QVERIFY(server.start());
            const auto since = list.now();
            QVERIFY(since);
            const auto again = list.now();
            QVERIFY(again);
            if (since->whole || again->whole) {
                QVERIFY(server.end());
                continue;
            }
            QVERIFY(since->started.contains(server.pid));
            QVERIFY(!since->started.contains(server.thread));
            QVERIFY(since->all.contains(server.pid));
            QVERIFY(!since->all.contains(server.thread));
            QCOMPARE(since->all.count(server.pid), 1);
            QCOMPARE(list.wholeCount(), 1);
            QVERIFY(!again->started.contains(server.pid));
            QVERIFY(again->all.contains(server.pid));

            QVERIFY(server.end());
            clock += ProcessList::wholeEvery;
            const auto listed = list.now();
            QVERIFY(listed && listed->whole);
            QVERIFY(!listed->all.contains(server.pid));
            return;
        }
        SKIP_OR_FAIL_IN_CI("the machine gave out PIDs faster than a range covers in every try");
    }

    // The desktop user's view: another user's processes are as visible in /proc/PID/status, and the
    // kernel's counters as readable, as root's. The case above, run again as a uid nothing else uses.
    void processesStartedSinceAreFoundAsAnUnprivilegedUser() {
        if (::geteuid() != 0) SKIP_OR_FAIL_IN_CI("needs root to run itself as an unprivileged uid");
        if (!QFile::exists("/usr/bin/setpriv")) SKIP_OR_FAIL_IN_CI("setpriv is not installed");
        QTemporaryDir home;
        QVERIFY(QFile::setPermissions(home.path(), QFile::permissions(home.path()) | QFileDevice::ExeOther |
                                                       QFileDevice::ReadOther | QFileDevice::WriteOther));
        QProcess side;
        auto env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", home.path());
        side.setProcessEnvironment(env);
        side.setWorkingDirectory(home.path());
        side.setProcessChannelMode(QProcess::MergedChannels);
        side.start("/usr/bin/setpriv", asUnprivileged() << QCoreApplication::applicationFilePath()
                                                        << "processesStartedSinceAreFoundWithoutAWholeListing");
        QVERIFY(side.waitForStarted());
        if (!side.waitForFinished(30000)) {
            side.kill();
            QVERIFY(side.waitForFinished(10000));
            QFAIL("the unprivileged side did not finish within 30 s");
        }
        const QByteArray said = side.readAll();
        QVERIFY2(side.exitStatus() == QProcess::NormalExit && side.exitCode() == 0, said.constData());
        QVERIFY2(said.contains("PASS   : TestProcessList::processesStartedSinceAreFoundWithoutAWholeListing()"),
                 said.constData());
    }

    // More PIDs given out than a range looks at: the list is made whole again.
    void manyForksMakeAWholeListing() {
        ProcessList list("/proc");
        QVERIFY(list.now());
        for (int i = 0; i <= ProcessList::longestRange; ++i) {
            const pid_t child = ::fork();
            if (child == 0) ::_exit(0);
            QVERIFY(child > 0);
            int status = 0;
            QCOMPARE(::waitpid(child, &status, 0), child);
        }
        const auto after = list.now();
        QVERIFY(after && after->whole);
        QCOMPARE(list.wholeCount(), 2);
    }

    // A /proc that is not this process's (a test's, another PID namespace's) says nothing of what its
    // counters mean: every list is whole.
    void anotherProcIsAlwaysListedWhole() {
        QTemporaryDir proc;
        for (const char* pid : {"1", "42"})
            QVERIFY(QDir(proc.path()).mkpath(pid));
        ProcessList list(proc.path());
        for (int i = 1; i <= 3; ++i) {
            const auto pids = list.now();
            QVERIFY(pids && pids->whole);
            QCOMPARE(pids->all.size(), 2);
            QCOMPARE(list.wholeCount(), i);
        }
        QVERIFY(!ProcessList("/nowhere").now());
    }
};

QTEST_GUILESS_MAIN(TestProcessList)
#include "tst_processlist.moc"
