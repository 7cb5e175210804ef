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

// Another program of Tidewell's: beside this one in a build folder, at `installed` otherwise.
QString companionProgram(const QString& name, const QString& installed);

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

// Ends whoever holds the listening sockets of a listener whose process this user cannot see (another
// user's): through pkexec and "{helper} --socket {inode,inode…} {port} {signalName}", which signals the
// sockets' holders only while each still listens on that port. Success means the signal was delivered,
// or the sockets are closed.
QCoro::Task<KillResult> terminateSocketHolders(QList<quint64> inodes, quint16 port, bool force,
                                               QString pkexecPath = defaultPkexecPath,
                                               QString helperPath = killHelperPath());

// Ends a listed port's listener: its process by PID and start, or, without a visible process, the
// holders of its socket.
QCoro::Task<KillResult> terminateListener(ListeningPort port, bool force);

// The sockets a kill of a row without a process goes to: all of the row's.
QList<quint64> socketsOf(const ListeningPort& port);

// True once no listening socket has one of these inodes; false when one still does at the deadline.
// Looks at once, then every 100 ms, on a thread of its own.
QCoro::Task<bool> waitForSocketClose(QList<quint64> inodes, std::chrono::milliseconds timeout);

// True once the process is gone or a zombie; false when it still runs at the deadline. Waits on the
// process's pidfd, on a thread of its own.
QCoro::Task<bool> waitForExit(qint32 pid, std::chrono::milliseconds timeout);

// The wait after a kill: for the listed process to exit or, for a listener whose process cannot be seen,
// for its sockets to close.
QCoro::Task<bool> waitForListenerEnd(ListeningPort port, std::chrono::milliseconds timeout);
