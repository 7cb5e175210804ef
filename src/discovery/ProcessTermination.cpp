#include "ProcessTermination.h"

#include "ProcessQueries.h"
#include "Subprocess.h"

#include <QCoroTimer>
#include <cerrno>
#include <csignal>
#include <cstring>

using namespace std::chrono_literals;

QString KillError::description() const {
    switch (kind) {
    case Case::failed:
        return message;
    case Case::cancelled:
        return QStringLiteral("Authentication cancelled");
    case Case::stillRunning:
        return QStringLiteral("Still running. Right-click to Force Kill");
    }
    return message;
}

namespace {
// pkexec's status when the authentication dialog was dismissed or authorisation refused.
constexpr int pkexecDismissed = 126;

KillResult interpretAdministratorRun(const std::expected<Subprocess::Result, Subprocess::Failure>& run) {
    if (!run) return std::unexpected(KillError::failed(run.error().message));
    if (run->status == 0) return {};
    if (run->status == pkexecDismissed) return std::unexpected(KillError::cancelled());
    // The process ended between the prompt and the privileged kill.
    if (run->stderrText.contains(u"No such process")) return {};
    return std::unexpected(KillError::failed(run->stderrText.trimmed()));
}

QStringList killArguments(qint32 pid, const QString& signalName) {
    return {"/bin/kill", "-" + signalName, QString::number(pid)};
}
} // namespace

QCoro::Task<KillResult> terminateProcess(qint32 pid, bool force, QString pkexecPath) {
    // kill(2) reads 0 and negative numbers as process groups (-1: every process the user may signal);
    // a port record never means those.
    if (pid <= 0) co_return std::unexpected(KillError::failed(QString::fromLocal8Bit(::strerror(ESRCH))));
    if (::kill(pid, force ? SIGKILL : SIGTERM) == 0) co_return KillResult{};
    const int error = errno;
    if (error == ESRCH) co_return KillResult{};
    if (error == EPERM)
        co_return co_await terminateAsAdministrator(
            pid, force ? QStringLiteral("KILL") : QStringLiteral("TERM"), std::move(pkexecPath));
    co_return std::unexpected(KillError::failed(QString::fromLocal8Bit(::strerror(error))));
}

QCoro::Task<KillResult> terminateAsAdministrator(qint32 pid, QString signalName, QString pkexecPath) {
    // No time-out: the password prompt waits for the user as long as it takes.
    co_return interpretAdministratorRun(co_await Subprocess::run(pkexecPath, killArguments(pid, signalName),
                                                                 std::nullopt, std::nullopt, std::nullopt));
}

QCoro::Task<bool> waitForExit(qint32 pid, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        const auto record = processRecord(pid);
        if (!record || record->isZombie) co_return true;
        if (std::chrono::steady_clock::now() >= deadline) co_return false;
        co_await QCoro::sleepFor(100ms);
    }
}
