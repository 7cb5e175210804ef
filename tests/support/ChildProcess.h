#pragma once

#include <QProcess>

// Ends a child that can shut down in order: SIGTERM, up to `graceMs` for it to finish, then SIGKILL. Says
// whether it has ended, so that a test sees a child that hangs even then.
inline bool endInOrder(QProcess& process, int graceMs) {
    if (process.state() == QProcess::NotRunning) return true;
    process.terminate();
    if (process.waitForFinished(graceMs)) return true;
    process.kill();
    return process.waitForFinished(10000);
}

// A real child process that stays until the test ends it, optionally ignoring SIGTERM. It says "ready"
// once its trap is in place, and the constructor waits for that line, so no test signals it too early.
struct ChildProcess {
    QProcess process;

    explicit ChildProcess(bool ignoreTerminate) {
        // SIG_IGN survives exec, so the sleep ignores SIGTERM as the shell did.
        process.start("/bin/sh", {"-c", ignoreTerminate ? "trap '' TERM; echo ready; exec sleep 60"
                                                        : "echo ready; exec sleep 60"});
        process.waitForStarted();
        process.waitForReadyRead(20000);
    }
    ~ChildProcess() {
        process.kill();
        process.waitForFinished();
    }
    qint32 pid() const { return qint32(process.processId()); }
};

// A real child that listens on a loopback port until the test ends it; `program` runs it, so a test
// can start it inside a new PID namespace (as "unshare --pid --fork"). pid() is the listener's PID as
// this test sees it, which it prints once it listens.
struct ListeningChild {
    QProcess process;
    qint32 listenerPid = 0;

    explicit ListeningChild(QStringList prefix = {}) {
        QStringList command = prefix;
        command << "/usr/bin/python3"
                << "-c"
                << "import socket,time\n"
                   "s=socket.socket();s.bind(('127.0.0.1',0));s.listen()\n"
                   "print(open('/proc/self/stat').read().split()[0],flush=True)\n"
                   "time.sleep(60)";
        process.start(command.takeFirst(), command);
        if (!process.waitForStarted()) return;
        while (!process.canReadLine())
            if (!process.waitForReadyRead(20000)) return;
        listenerPid = process.readLine().trimmed().toInt();
    }
    ~ListeningChild() {
        process.kill();
        process.waitForFinished();
    }
    qint32 pid() const { return listenerPid; }
};
