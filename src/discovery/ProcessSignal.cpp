#include "ProcessSignal.h"

#include <cerrno>
#include <charconv>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <sys/syscall.h>
#include <unistd.h>

namespace ProcessSignal {

std::optional<StatFields> parseStat(std::string_view stat) {
    const auto open = stat.find('(');
    const auto close = stat.rfind(')');
    if (open == std::string_view::npos || close == std::string_view::npos || close < open)
        return std::nullopt;
    StatFields fields;
    fields.command = stat.substr(open + 1, close - open - 1);
    // After the name: state (field 3) … start time (field 22), the 20th field from here.
    std::string_view rest = stat.substr(close + 1);
    for (int index = 0; index < 20; ++index) {
        while (!rest.empty() && rest.front() == ' ')
            rest.remove_prefix(1);
        const auto end = std::min(rest.find(' '), rest.size());
        const std::string_view field = rest.substr(0, end);
        if (field.empty()) return std::nullopt;
        if (index == 0) {
            if (field.size() != 1) return std::nullopt;
            fields.state = field[0];
        } else if (index == 19) {
            const auto [last, error] =
                std::from_chars(field.data(), field.data() + field.size(), fields.startTicks);
            if (error != std::errc{} || last != field.data() + field.size()) return std::nullopt;
        }
        rest.remove_prefix(end);
    }
    return fields;
}

std::optional<unsigned long long> startTicks(int pid, std::string_view procRoot) {
    if (pid <= 0) return std::nullopt;
    const std::string path = std::string(procRoot) + "/" + std::to_string(pid) + "/stat";
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    char buffer[1024];
    ssize_t n;
    do
        n = ::read(fd, buffer, sizeof buffer);
    while (n < 0 && errno == EINTR);
    ::close(fd);
    if (n <= 0) return std::nullopt;
    const auto fields = parseStat(std::string_view(buffer, size_t(n)));
    if (!fields) return std::nullopt;
    return fields->startTicks;
}

namespace {
Result fromErrno(int error) {
    if (error == ESRCH) return {Outcome::gone};
    if (error == EPERM) return {Outcome::refused, error};
    return {Outcome::failed, error};
}
} // namespace

Result signalProcess(int pid, unsigned long long expectedStartTicks, int signal) {
    // kill(2) reads 0 and negative numbers as process groups (-1: every process the caller may signal);
    // a listed process never has one of those.
    if (pid <= 0) return {Outcome::failed, ESRCH};
    const int pidfd = int(::syscall(SYS_pidfd_open, pid, 0));
    if (pidfd < 0 && errno != ENOSYS) {
        // EINVAL: a PID with no tasks left, on its way out.
        return errno == EINVAL ? Result{Outcome::gone} : fromErrno(errno);
    }
    const auto started = startTicks(pid);
    Result result{Outcome::sent};
    if (!started) {
        result = {Outcome::gone};
    } else if (expectedStartTicks != 0 && *started != expectedStartTicks) {
        result = {Outcome::replaced};
    } else {
        // Without pidfds (kernels before 5.3) the check and the signal are as close as they can be.
        const long sent =
            pidfd >= 0 ? ::syscall(SYS_pidfd_send_signal, pidfd, signal, nullptr, 0) : ::kill(pid, signal);
        if (sent != 0) result = fromErrno(errno);
    }
    if (pidfd >= 0) ::close(pidfd);
    return result;
}

} // namespace ProcessSignal
