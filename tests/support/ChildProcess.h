#pragma once

#include <QProcess>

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
