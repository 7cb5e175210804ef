#pragma once

#include "ListeningPort.h"

#include <QCoroTask>
#include <QString>
#include <chrono>
#include <expected>

// Why a process could not be ended, with the text the interface shows.
struct KillError {
    enum class Case { failed, cancelled, stillRunning };
    Case kind = Case::failed;
    QString message; // for `failed` only

    static KillError failed(QString message) { return {Case::failed, std::move(message)}; }
    static KillError cancelled() { return {Case::cancelled, {}}; }
    static KillError stillRunning() { return {Case::stillRunning, {}}; }

    QString description() const;
    bool operator==(const KillError&) const = default;
};

using KillResult = std::expected<void, KillError>;

// Where the privileged kill asks for the administrator's password.
inline const QString defaultPkexecPath = QStringLiteral("/usr/bin/pkexec");

// The administrator's helper: beside the program in a build folder, in its libexec folder when installed.
QString killHelperPath();

// Sends SIGTERM, or SIGKILL when forced, to the process that PID names if it is still the one that
// started at `startTicks` (clock ticks since boot; 0, unknown, signals nothing). A process that is already
// gone counts as success; a PID that another process holds now fails with "No such process" and
// signals nothing. A process of another user is signalled through pkexec and the helper, which checks
// the same, after the administrator authenticates. Success means the signal was delivered, not that the
// process has ended.
QCoro::Task<KillResult> terminateProcess(qint32 pid, quint64 startTicks, bool force,
                                         QString pkexecPath = defaultPkexecPath,
                                         QString helperPath = killHelperPath());

// Runs "pkexec {helper} {pid} {startTicks} {signalName}", the arguments passed as a list and never
// through a shell.
QCoro::Task<KillResult> terminateAsAdministrator(qint32 pid, quint64 startTicks, QString signalName,
                                                 QString pkexecPath = defaultPkexecPath,
                                                 QString helperPath = killHelperPath());

// Ends whoever holds a listening socket whose process this user cannot see (another user's): through
// pkexec and "{helper} --socket {inode} {port} {signalName}", which signals the socket's holders only
// while it still listens on that port. Success means the signal was delivered, or the socket is closed.
QCoro::Task<KillResult> terminateSocketHolders(quint64 inode, quint16 port, bool force,
                                               QString pkexecPath = defaultPkexecPath,
                                               QString helperPath = killHelperPath());

// Ends a listed port's listener: its process by PID and start, or, without a visible process, the
// holders of its socket.
QCoro::Task<KillResult> terminateListener(ListeningPort port, bool force);

// True once no listening socket has that inode; false when one still does at the deadline. Checks at
// once, then every 100 ms.
QCoro::Task<bool> waitForSocketClose(quint64 inode, std::chrono::milliseconds timeout);

// True once the process is gone or a zombie; false when it still runs at the deadline. Checks at once,
// then every 100 ms.
QCoro::Task<bool> waitForExit(qint32 pid, std::chrono::milliseconds timeout);
