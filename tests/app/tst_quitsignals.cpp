#include "discovery/ProcessQueries.h"

#include "support/Unprivileged.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <unistd.h>

namespace {
// Whether the build's runner can be started as an unprivileged user: root, setpriv, and a build folder
// open to others.
bool canRunUnprivileged() {
    if (::geteuid() != 0 || !QFile::exists("/usr/bin/setpriv")) return false;
    QProcess probe;
    probe.start("/usr/bin/setpriv", asUnprivileged() << "/usr/bin/test" << "-x" << TOOL_RUNNER);
    return probe.waitForFinished(10000) && probe.exitCode() == 0;
}

bool ended(qint32 pid) {
    const auto record = processRecord(pid);
    return !record || record->isZombie;
}
} // namespace

class TestQuitSignals : public QObject {
    Q_OBJECT
private slots:
    // Ended by a signal while a tool runs, the program quits as its Quit item does and takes the tool
    // with it: the tool's script, what it runs in its group, and what left the group with setsid.
    void toolsEndWithTheProgram_data() {
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGTERM, a logout") << SIGTERM;
        QTest::newRow("SIGINT, Ctrl+C") << SIGINT;
        QTest::newRow("SIGHUP, the terminal closed") << SIGHUP;
    }
    void toolsEndWithTheProgram() {
        QFETCH(int, signal);
        QTemporaryDir dir;
        QFile::setPermissions(dir.path(), QFileDevice::Permissions(0x7777));
        const QString pids = dir.filePath("pids");
        const QString script = QString("setsid sleep 3600 >/dev/null 2>&1 & a=$!; sleep 3600 & b=$!; "
                                       "echo $a $b $$ > %1.new; mv %1.new %1; wait")
                                   .arg(pids);
        QProcess runner;
        // As a desktop user runs it, where this machine allows.
        if (canRunUnprivileged())
            runner.start("/usr/bin/setpriv", asUnprivileged() << TOOL_RUNNER << script);
        else
            runner.start(TOOL_RUNNER, {script});
        QVERIFY(runner.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(pids), 20000);
        QFile file(pids);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QList<QByteArray> numbers = file.readAll().simplified().split(' ');
        QCOMPARE(numbers.size(), 3);
        for (const QByteArray& number : numbers)
            QVERIFY(!ended(number.toInt()));

        ::kill(qint32(runner.processId()), signal);
        QVERIFY(runner.waitForFinished(20000));
        QCOMPARE(runner.exitStatus(), QProcess::NormalExit);
        QCOMPARE(runner.exitCode(), 0);
        for (const QByteArray& number : numbers)
            QTRY_VERIFY2_WITH_TIMEOUT(ended(number.toInt()), number.constData(), 5000);
    }

    // What a tool that ended long ago left running on purpose (ssh's ControlPersist master, which the
    // user's own ssh sessions then share) is not the program's to end: quitting ends what live runs
    // started, and only that.
    void whatAnEndedRunLeftIsLeftAlone() {
        QTemporaryDir dir;
        QFile::setPermissions(dir.path(), QFileDevice::Permissions(0x7777));
        const QString kept = dir.filePath("kept"), live = dir.filePath("live");
        // Each detached process names itself once it has left the run's process group (setsid), and the
        // first run ends only then: had it ended before, the group's end would have taken the process.
        const QString detach = "setsid sh -c 'echo $$ > %1.new; mv %1.new %1; exec sleep 3600' >/dev/null 2>&1 & "
                               "while [ ! -f %1 ]; do sleep 0.05; done";
        const QString first = detach.arg(kept);
        const QString second = detach.arg(live) + "; wait";
        QProcess runner;
        const QStringList arguments{"--ended", first, second};
        if (canRunUnprivileged())
            runner.start("/usr/bin/setpriv", asUnprivileged() << TOOL_RUNNER << arguments);
        else
            runner.start(TOOL_RUNNER, arguments);
        QVERIFY(runner.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(kept) && QFile::exists(live), 20000);
        auto pidIn = [](const QString& path) {
            QFile file(path);
            return file.open(QIODevice::ReadOnly) ? file.readAll().trimmed().toInt() : 0;
        };
        const qint32 detached = pidIn(kept), running = pidIn(live);
        QVERIFY(detached > 0 && running > 0);

        ::kill(qint32(runner.processId()), SIGTERM);
        QVERIFY(runner.waitForFinished(20000));
        QCOMPARE(runner.exitCode(), 0);
        QTRY_VERIFY_WITH_TIMEOUT(ended(running), 5000); // the live run's, gone with it
        QVERIFY(!ended(detached));                      // the ended run's, still there
        ::kill(detached, SIGKILL);
        QTRY_VERIFY(ended(detached));
    }
};

QTEST_GUILESS_MAIN(TestQuitSignals)
#include "tst_quitsignals.moc"
