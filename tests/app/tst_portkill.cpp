// `tidewell --kill`, `--wait` and `--wait-free` as a terminal runs them, against real listeners. The
// permission cases (another user's listener, an engine's proxy) run as an unprivileged user in
// tst_otherusers.
#include "discovery/ProcessQueries.h"
#include "discovery/ProcessTermination.h"
#include "monitor/PortMonitor.h"
#include "terminal/PortKill.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>

namespace {
// The outcome of one run. It holds one text because the program reports what it ended, and why it
// did not, on standard error.
struct Ran {
    int status = -1;
    QString err;
};

// Runs the program with a pipe as its standard input, so it does not see a terminal there. The
// input is sent and the pipe closed, which lets a read reach the end instead of waiting.
Ran runProgram(const QStringList& arguments, const QByteArray& input = {}) {
    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(name);
    program.setProcessEnvironment(env);
    program.start(TIDEWELL_BINARY, arguments);
    program.write(input);
    // Closing takes effect once the pending input has been written, so nothing of it is lost.
    program.closeWriteChannel();
    if (!program.waitForFinished(30000)) program.kill();
    return {program.exitStatus() == QProcess::NormalExit ? program.exitCode() : -1,
            QString::fromUtf8(program.readAllStandardError())};
}

// The program on a pseudo-terminal (util-linux's script), answering its question with `input`.
Ran runOnTerminal(const QStringList& arguments, const QByteArray& input) {
    QProcess script;
    // The -e option makes script return the program's own exit status, and /dev/null takes the
    // recording it would otherwise save. The command is one string that a shell splits again, so
    // the arguments must not need quoting; options and port numbers do not.
    script.start("script", {"-qec", QString(TIDEWELL_BINARY) + " " + arguments.join(' '), "/dev/null"});
    // When script cannot be started, the result keeps the status -1, which none of the cases
    // expect.
    if (!script.waitForStarted()) return {};
    script.write(input);
    script.closeWriteChannel();
    if (!script.waitForFinished(30000)) script.kill();
    // The terminal carries both of the program's streams.
    return {script.exitStatus() == QProcess::NormalExit ? script.exitCode() : -1,
            QString::fromUtf8(script.readAllStandardOutput())};
}

// A Python server on a loopback port of its own, until the test ends it.
struct Listener {
    QProcess process;
    // Stays 0 when the server did not start or did not report its port, so a test checks it before
    // using the listener.
    quint16 port = 0;
    explicit Listener(bool ignoreTerminate = false) {
        // The kernel picks the port, and it is printed after listen, so a known port is one
        // already in use. Where SIGTERM is to be ignored, that is set up before the port is
        // printed, so no signal sent by a test can come too early.
        process.start("/usr/bin/python3",
                      {"-u", "-c",
                       QString("import signal,socket,time\n%1"
                               "s=socket.socket();s.bind(('127.0.0.1',0));s.listen()\n"
                               "print(s.getsockname()[1])\n"
                               "time.sleep(60)")
                           .arg(ignoreTerminate ? "signal.signal(signal.SIGTERM, signal.SIG_IGN)\n" : "")});
        if (!process.waitForStarted()) return;
        // Output may arrive in pieces, so this waits for a whole line; half a number would name
        // another port.
        while (!process.canReadLine())
            if (!process.waitForReadyRead(10000)) return;
        port = quint16(process.readLine().trimmed().toUInt());
    }
    // kill sends SIGKILL, which also ends a server that ignores SIGTERM. Waiting afterwards
    // collects the process before its QProcess is destroyed.
    ~Listener() {
        process.kill();
        process.waitForFinished();
    }
    qint32 pid() const { return qint32(process.processId()); }
    // The state is asked first because waitForFinished returns false for a process already known
    // to have finished. Otherwise it gets 3 seconds to end.
    bool ended() { return process.state() == QProcess::NotRunning || process.waitForFinished(3000); }
};

// The kernel assigns a port to the temporary server, which closes on return. The number is then
// free but not reserved.
quint16 freePort() {
    QTcpServer free;
    free.listen(QHostAddress::LocalHost);
    return free.serverPort();
}

// Takes the list by value, so that the coroutine owns its copy however late it is run.
QCoro::Task<PortMonitor::ScanPortsResult> listing(QList<ListeningPort> ports) {
    co_return ports;
}
} // namespace

// The statuses the tests expect from the program: 0 when the port's process was ended or the wait
// succeeded, 1 when nothing listens or the time ran out, 2 when --yes is missing, and 3 when the
// listener was left running.
class TestPortKill : public QObject {
    Q_OBJECT
private slots:
    void endsWhatListensAndSaysSo() {
        Listener listener;
        QVERIFY(listener.port);
        const Ran ran = runProgram({"--kill", QString::number(listener.port), "--yes"});
        QCOMPARE(ran.status, 0);
        // The PID in the message ties the report to this very listener and not to another Python
        // process.
        QVERIFY2(
            ran.err.contains(QString("ended python3 (PID %1) on %2").arg(listener.pid()).arg(listener.port)),
            qPrintable(ran.err));
        // Asks the process itself, so the program's own word that it ended is not enough.
        QVERIFY(listener.ended());
    }

    // A UDP listener is named with /udp; its bare number names the TCP port, where nothing listens.
    void aUdpListenerIsEndedByItsUdpPort() {
        QProcess datagrams;
        datagrams.start("/usr/bin/python3",
                        {"-u", "-c",
                         "import socket,time\n"
                         "s=socket.socket(socket.AF_INET,socket.SOCK_DGRAM)\n"
                         "s.bind(('127.0.0.1',0))\nprint(s.getsockname()[1])\ntime.sleep(60)"});
        QVERIFY(datagrams.waitForStarted());
        QVERIFY(datagrams.waitForReadyRead(10000));
        const QString port = QString::fromUtf8(datagrams.readLine().trimmed());
        // The same number is tried first as a TCP port and then, below, with /udp, so the protocol
        // alone makes the difference.
        Ran ran = runProgram({"--kill", port, "--yes"});
        QCOMPARE(ran.status, 1);
        QCOMPARE(datagrams.state(), QProcess::Running);
        ran = runProgram({"--kill", port + "/udp", "--yes"});
        QCOMPARE(ran.status, 0);
        QVERIFY2(ran.err.contains(QString("on %1/udp").arg(port)), qPrintable(ran.err));
        QVERIFY(datagrams.waitForFinished(3000));
    }

    // A port nothing holds: status 1, nothing signalled, and never "ended".
    void aPortNothingHoldsEndsNothing() {
        Listener bystander;
        QVERIFY(bystander.port);
        const quint16 port = freePort();
        const Ran ran = runProgram({"--kill", QString::number(port), "--yes"});
        QCOMPARE(ran.status, 1);
        QVERIFY2(ran.err.contains(QString("nothing listens on port %1").arg(port)), qPrintable(ran.err));
        QVERIFY(!ran.err.contains("ended"));
        QCOMPARE(bystander.process.state(), QProcess::Running);
    }

    // Of several ports, the worst outcome is the status: one ended, one with nothing on it.
    void theStatusIsTheWorstOfThePorts() {
        Listener listener;
        QVERIFY(listener.port);
        const quint16 port = freePort();
        const Ran ran =
            runProgram({"--kill", QString::number(listener.port), QString::number(port), "--yes"});
        // The statuses are 0 for the ended listener and 1 for the free port, and the larger one is
        // returned. The port without a listener does not keep the other from being ended.
        QCOMPARE(ran.status, 1);
        QVERIFY(listener.ended());
    }

    // The first run sends SIGTERM, which this listener ignores, so it ends with status 3 and a
    // hint at --force. The second sends SIGKILL, which a process cannot ignore.
    void aSurvivorIsStillRunningUntilForced() {
        Listener stubborn(true);
        QVERIFY(stubborn.port);
        Ran ran = runProgram({"--kill", QString::number(stubborn.port), "--yes"});
        QCOMPARE(ran.status, 3);
        QVERIFY2(ran.err.contains("is still running; --force sends SIGKILL"), qPrintable(ran.err));
        QCOMPARE(stubborn.process.state(), QProcess::Running);
        ran = runProgram({"--kill", QString::number(stubborn.port), "--yes", "--force"});
        QCOMPARE(ran.status, 0);
        QVERIFY(stubborn.ended());
    }

    // The PID of the listing no longer names the process that started then: nothing is signalled.
    void aPidTakenOverSinceTheListingIsNotSignalled() {
        Listener listener;
        QVERIFY(listener.port);
        // A PID can be given to a new process, but together with the start time it names one
        // process. A start time that cannot be read becomes 0 and stops the test on the next line.
        const quint64 ticks = processStartTicks(listener.pid()).value_or(0);
        QVERIFY(ticks);
        // The listing has the right PID but a start time one tick too early: if the process
        // started at tick 5000, it says 4999. To the program this looks like a PID that has
        // changed hands.
        ListeningPort listed{listener.pid(), "python3",     "root",   listener.port,
                             "127.0.0.1",    IPVersion::v4, ticks - 1};
        QTemporaryDir dir;
        PortMonitor monitor(std::make_unique<QSettings>(dir.filePath("s.ini"), QSettings::IniFormat));
        // Only the scan is replaced; ending and waiting use the real functions, so the refusal
        // comes from the code the program uses. This is why the test calls PortKill directly, as a
        // listing cannot be swapped in a separate process.
        monitor.scanPorts = [listed] { return listing({listed}); };
        monitor.terminate = terminateListener;
        monitor.awaitEnd = waitForListenerEnd;
        QStringList said;
        PortKill kill{monitor, {}, [&said](const QString& line) { said.append(line); }};
        const int status = QCoro::waitFor(kill.run({PortSpec{listener.port, false}}, false));
        QCOMPARE(status, 3);
        QVERIFY2(said.join('\n').contains("could not end python3"), qPrintable(said.join('\n')));
        QCOMPARE(listener.process.state(), QProcess::Running);
    }

    // On a terminal it asks first; only "y" ends. Without one it needs --yes and ends nothing.
    void itAsksOnATerminal_data() {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<bool>("ends");
        QTest::newRow("y") << QByteArray("y\n") << true;
        // The whole word counts as well as the letter, and capitals make no difference.
        QTest::newRow("yes") << QByteArray("YES\n") << true;
        // A bare Enter takes the default, the capital N in the question.
        QTest::newRow("Enter") << QByteArray("\n") << false;
        QTest::newRow("n") << QByteArray("n\n") << false;
    }
    void itAsksOnATerminal() {
        QFETCH(QByteArray, answer);
        QFETCH(bool, ends);
        Listener listener;
        QVERIFY(listener.port);
        const Ran ran = runOnTerminal({"--kill", QString::number(listener.port)}, answer);
        QVERIFY2(ran.err.contains(
                     QString("End python3 (PID %1) on %2? [y/N]").arg(listener.pid()).arg(listener.port)),
                 qPrintable(ran.err));
        // Declining gives the same status as a listener that survives, since in both cases the
        // port is still held.
        QCOMPARE(ran.status, ends ? 0 : 3);
        if (ends)
            QVERIFY(listener.ended());
        else
            QCOMPARE(listener.process.state(), QProcess::Running);
    }
    void withoutATerminalItNeedsYes() {
        Listener listener;
        QVERIFY(listener.port);
        // The "y" is there on purpose: an answer through a pipe must not count as consent, so the
        // run ends with status 2 and asks for --yes.
        const Ran ran = runProgram({"--kill", QString::number(listener.port)}, "y\n");
        QCOMPARE(ran.status, 2);
        QVERIFY2(ran.err.contains("add --yes"), qPrintable(ran.err));
        QCOMPARE(listener.process.state(), QProcess::Running);
    }

    // --wait returns once a listener that starts late listens; --wait-free once it has gone; each gives
    // up with status 1 at its time-out.
    void waitsForAPortAndForItToBeFree() {
        const quint16 port = freePort();
        QProcess late;
        // The server sleeps 1 second, listens for 1.5 seconds and exits, which gives --wait a port
        // that opens late and --wait-free one that is released later.
        late.start("/usr/bin/python3",
                   {"-c", QString("import socket,time\ntime.sleep(1)\n"
                                  "s=socket.socket();s.bind(('127.0.0.1',%1));s.listen()\n"
                                  "time.sleep(1.5)")
                              .arg(port)});
        QVERIFY(late.waitForStarted());
        QElapsedTimer clock;
        clock.start();
        Ran ran = runProgram({"--wait", QString::number(port), "--timeout", "20"});
        QCOMPARE(ran.status, 0);
        // The server's sleep may begin a little before the clock starts, so the bound is 800 ms
        // and not the full second. A --wait that returned at once would fall below it.
        QVERIFY2(clock.elapsed() >= 800, qPrintable(QString::number(clock.elapsed())));
        ran = runProgram({"--wait-free", QString::number(port), "--timeout", "20"});
        QCOMPARE(ran.status, 0);
        QVERIFY(late.waitForFinished(10000));

        // The late server has exited, so its port is free again and this wait has to run out.
        ran = runProgram({"--wait", QString::number(port), "--timeout", "1"});
        QCOMPARE(ran.status, 1);
        QVERIFY2(ran.err.contains(QString("nothing listens on port %1 after 1 second").arg(port)),
                 qPrintable(ran.err));
        // This server holds its port for 60 seconds, far longer than the 1 second allowed.
        Listener held;
        QVERIFY(held.port);
        ran = runProgram({"--wait-free", QString::number(held.port), "--timeout", "1"});
        QCOMPARE(ran.status, 1);
    }
};

QTEST_GUILESS_MAIN(TestPortKill)
#include "tst_portkill.moc"
