#include "ProcessTermination.h"

#include "CompanionPath.h"
#include "KernelSockets.h"
#include "ProcessQueries.h"
#include "ProcessSignal.h"
#include "Subprocess.h"

#include <QCoroFuture>
#include <QFile>
#include <QFileInfo>
#include <QThreadPool>
#include <QtConcurrent>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <poll.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {
// The context a kill's messages are translated in.
struct KillMessages {
    Q_DECLARE_TR_FUNCTIONS(KillMessages)
};
} // namespace

QString KillError::description() const {
    switch (kind) {
    case Case::failed:
        return message;
    case Case::cancelled:
        return KillMessages::tr("Authentication cancelled");
    case Case::stillRunning:
        return KillMessages::tr("Still running. Right-click to Force Kill");
    }
    // Reached only if `kind` holds a value outside the three cases; the function still has to
    // return something then.
    return message;
}

namespace {
// pkexec's status when the authentication dialog was dismissed or authorisation refused.
constexpr int pkexecDismissed = 126;
// Five minutes, handed to Subprocess::run as the bare number 300: a change of unit here changes
// the number passed.
constexpr std::chrono::seconds administratorPromptLimit{300};

QString unverifiedText() {
    return KillMessages::tr("Cannot verify this process: its start time could not be read when it was "
                            "listed, so nothing was signalled");
}

// strerror answers in the locale's encoding, hence the conversion from local 8-bit text rather
// than UTF-8.
QString errorText(int error) {
    return QString::fromLocal8Bit(::strerror(error));
}

KillResult interpretAdministratorRun(const std::expected<Subprocess::Result, Subprocess::Failure>& run) {
    if (!run) return std::unexpected(KillError::failed(run.error().message));
    if (run->timedOut)
        return std::unexpected(
            KillError::failed(KillMessages::tr("The administrator prompt was not answered")));
    if (run->status == 0) return {};
    if (run->status == pkexecDismissed) return std::unexpected(KillError::cancelled());
    const QString said = run->stderrText.simplified();
    if (said.isEmpty())
        return std::unexpected(KillError::failed(KillMessages::tr("pkexec exited with status %1").arg(run->status)));
    // pkexec's own words name its parts; what they mean for the user comes first, in one sentence of
    // ours, and the words follow for whoever reads the whole (the row shows the start).
    QString meaning;
    if (said.contains(u"No authentication agent") || said.contains(u"No session for cookie"))
        meaning = KillMessages::tr("The administrator's password was not asked: no authentication agent is running");
    else if (said.contains(u"Error getting authority"))
        meaning = KillMessages::tr(
            "The administrator's password was not asked: the system's authorization service cannot be reached");
    else if (said.contains(u"Not authorized"))
        meaning = KillMessages::tr("Not authorized to end another user's process");
    if (meaning.isEmpty()) return std::unexpected(KillError::failed(said));
    return std::unexpected(
        KillError::failed(KillMessages::tr("%1 (pkexec: %2)", "our sentence, then pkexec's own words").arg(meaning, said)));
}
} // namespace

QString companionProgram(const QString& name, const QString& installed) {
    char path[PATH_MAX];
    companionPath(QFile::encodeName(name).constData(), QFile::encodeName(installed).constData(), path);
    return QFile::decodeName(path);
}

QString killHelperPath() {
    return companionProgram(QStringLiteral("tidewell-kill"), QStringLiteral(TIDEWELL_KILL_HELPER));
}

// Strings are taken by value because the coroutine outlives the call: references to the caller's
// temporaries would dangle after the first suspension.
QCoro::Task<KillResult> terminateProcess(qint32 pid, quint64 startTicks, bool force, QString pkexecPath,
                                         QString helperPath) {
    const auto signalled = ProcessSignal::signalProcess(pid, startTicks, force ? SIGKILL : SIGTERM);
    switch (signalled.outcome) {
    case ProcessSignal::Outcome::sent:
    case ProcessSignal::Outcome::gone:
        co_return KillResult{};
    case ProcessSignal::Outcome::replaced:
        co_return std::unexpected(KillError::failed(errorText(ESRCH)));
    case ProcessSignal::Outcome::failed:
        // A PID of 0 or below ends here too: signalProcess answers it with ESRCH before it touches
        // any process.
        co_return std::unexpected(KillError::failed(errorText(signalled.error)));
    case ProcessSignal::Outcome::unverified:
        co_return std::unexpected(KillError::failed(unverifiedText()));
    // No check is passed to signalProcess above, so this case does not arise from this call; it
    // keeps the switch complete.
    case ProcessSignal::Outcome::declined:
        co_return std::unexpected(KillError::failed(QString::fromUtf8(signalled.reason)));
    // The one outcome that leaves the switch: EPERM means the process is there but needs more
    // rights.
    case ProcessSignal::Outcome::refused:
        break;
    }
    // The administrator's helper checks the same identity the scan saw, never one read now.
    co_return co_await terminateAsAdministrator(pid, startTicks,
                                                force ? QStringLiteral("KILL") : QStringLiteral("TERM"),
                                                std::move(pkexecPath), std::move(helperPath));
}

namespace {
QCoro::Task<KillResult> runAsAdministrator(QString pkexecPath, QStringList arguments) {
    // Without pkexec the launch error would read "No such file or directory", which names nothing.
    if (!QFileInfo(pkexecPath).isExecutable())
        co_return std::unexpected(KillError::failed(
            KillMessages::tr("Ending another user's process needs %1, which is not installed")
                .arg(pkexecPath)));
    // The password prompt waits for the user, but not for ever: a prompt nobody answers (or a pkexec that
    // hangs without an agent) must not leave the row killing for the rest of the session.
    auto run = Subprocess::run(pkexecPath, std::move(arguments), std::nullopt, std::nullopt,
                               int(administratorPromptLimit.count()));
    co_return interpretAdministratorRun(co_await run);
}

// Whether a listening socket with that inode exists; true too when the tables cannot be read, so a
// failed look never reads as "closed".
bool socketListens(quint64 inode) {
    const auto sockets = readListeningSockets();
    if (!sockets) return true;
    return std::any_of(sockets->cbegin(), sockets->cend(),
                       [inode](const ListeningSocket& socket) { return socket.inode == inode; });
}
} // namespace

QCoro::Task<KillResult> terminateAsAdministrator(qint32 pid, quint64 startTicks, QString signalName,
                                                 QString pkexecPath, QString helperPath) {
    // The helper reads its arguments by position, so this order is part of the contract with it.
    return runAsAdministrator(std::move(pkexecPath), {std::move(helperPath), QString::number(pid),
                                                      QString::number(startTicks), std::move(signalName)});
}

QCoro::Task<KillResult> terminateSocketHolders(QList<quint64> inodes, quint16 port, bool force,
                                               QString pkexecPath, QString helperPath) {
    QStringList numbers;
    for (const quint64 inode : inodes)
        numbers << QString::number(inode);
    return runAsAdministrator(std::move(pkexecPath),
                              {std::move(helperPath), QStringLiteral("--socket"), numbers.join(u','),
                               QString::number(port),
                               force ? QStringLiteral("KILL") : QStringLiteral("TERM")});
}

namespace {
bool hasEnded(qint32 pid) {
    const auto record = processRecord(pid);
    return !record || record->isZombie;
}

// A pidfd reads as ready once its process has exited, so the wait needs no look at /proc in between.
bool blockUntilExit(qint32 pid, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    const auto left = [deadline] {
        return std::max(0ms, std::chrono::duration_cast<std::chrono::milliseconds>(
                                 deadline - std::chrono::steady_clock::now()));
    };
    const int pidfd = int(::syscall(SYS_pidfd_open, pid, 0));
    if (pidfd < 0 && (errno == ESRCH || errno == EINVAL)) return true;
    if (pidfd < 0) {
        // Without pidfds (kernels before 5.3): a look every 100 ms.
        while (!hasEnded(pid)) {
            if (left() == 0ms) return false;
            std::this_thread::sleep_for(std::min(100ms, left()));
        }
        return true;
    }
    bool exited = hasEnded(pid);
    while (!exited && left() > 0ms) {
        pollfd ready{pidfd, POLLIN, 0};
        const int answer = ::poll(&ready, 1, int(left().count()));
        if (answer > 0)
            exited = true;
        else if (answer == 0 || errno != EINTR)
            break;
    }
    ::close(pidfd);
    return exited || hasEnded(pid);
}

bool blockUntilSocketsClose(const QList<quint64>& inodes, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        if (std::none_of(inodes.cbegin(), inodes.cend(), socketListens)) return true;
        const auto now = std::chrono::steady_clock::now();
        if (now >= deadline) return false;
        std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(100ms, deadline - now));
    }
}

// Waits block a thread for up to seconds each: they get threads of their own, so that a kill never holds
// up a pass on a machine with few cores.
QThreadPool& waitThreads() {
    static QThreadPool pool;
    return pool;
}
} // namespace

QCoro::Task<bool> waitForSocketClose(QList<quint64> inodes, std::chrono::milliseconds timeout) {
    auto waiting = QtConcurrent::run(&waitThreads(), blockUntilSocketsClose, std::move(inodes), timeout);
    co_return co_await waiting;
}

QCoro::Task<bool> waitForExit(qint32 pid, std::chrono::milliseconds timeout) {
    auto waiting = QtConcurrent::run(&waitThreads(), blockUntilExit, pid, timeout);
    co_return co_await waiting;
}

QCoro::Task<bool> waitForListenerEnd(ListeningPort port, std::chrono::milliseconds timeout) {
    if (port.hasProcess()) return waitForExit(port.pid, timeout);
    return waitForSocketClose(socketsOf(port), timeout);
}

QList<quint64> socketsOf(const ListeningPort& port) {
    return port.socketInodes.isEmpty() ? QList<quint64>{port.socketInode} : port.socketInodes;
}

QCoro::Task<KillResult> terminateListener(ListeningPort port, bool force) {
    if (port.hasProcess()) return terminateProcess(port.pid, port.startTicks, force);
    return terminateSocketHolders(socketsOf(port), port.port, force);
}
