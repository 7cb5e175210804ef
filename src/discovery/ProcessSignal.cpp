/*
 * Ties a PID to the process it was listed for and sends a signal only while the two still match.
 * Each query loads one small file under the proc root and parses it afresh, so nothing is cached
 * and every answer describes the moment of its read. signalProcess depends on its order: open the
 * pidfd, re-read the start time, run the caller's check, then signal.
 */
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
    // This is a view into the caller's text, not a copy, so the parsed fields must not outlive
    // that buffer.
    fields.command = stat.substr(open + 1, close - open - 1);
    // After the name: state (field 3), parent (4), flags (9) … start time (field 22), the 20th from here.
    std::string_view rest = stat.substr(close + 1);
    // Parsing must consume the whole field: "12x" stops early and is rejected, and a number too
    // large for the target type gives an error.
    auto number = [](std::string_view field, auto& value) {
        const auto [last, error] = std::from_chars(field.data(), field.data() + field.size(), value);
        return error == std::errc{} && last == field.data() + field.size();
    };
    // Index 0 is field 3, so field n sits at index n - 3: flags 9 at 6, start time 22 at 19.
    for (int index = 0; index < 20; ++index) {
        while (!rest.empty() && rest.front() == ' ')
            rest.remove_prefix(1);
        const auto end = std::min(rest.find(' '), rest.size());
        const std::string_view field = rest.substr(0, end);
        // Text that runs out before the start time yields nothing, so callers never see
        // half-filled fields.
        if (field.empty()) return std::nullopt;
        if (index == 0) {
            if (field.size() != 1) return std::nullopt;
            fields.state = field[0];
        } else if ((index == 1 && !number(field, fields.parent)) ||
                   (index == 6 && !number(field, fields.flags)) ||
                   (index == 19 && !number(field, fields.startTicks))) {
            return std::nullopt;
        }
        rest.remove_prefix(end);
    }
    return fields;
}

namespace {
// The first bytes of a small file of the process's (stat and status fit), or nothing.
std::optional<std::string> readProcessFile(int pid, const char* name, std::string_view procRoot) {
    if (pid <= 0) return std::nullopt;
    const std::string path = std::string(procRoot) + "/" + std::to_string(pid) + "/" + name;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    std::string text(4096, '\0');
    ssize_t n;
    do
        n = ::read(fd, text.data(), text.size());
    while (n < 0 && errno == EINTR);
    ::close(fd);
    // A failed read and an empty file look the same to callers, who therefore never parse empty
    // text.
    if (n <= 0) return std::nullopt;
    text.resize(size_t(n));
    return text;
}

std::optional<StatFields> readStat(int pid, std::string_view procRoot, std::string& text) {
    auto read = readProcessFile(pid, "stat", procRoot);
    if (!read) return std::nullopt;
    // The text moves into the caller's string before parsing, because the command name points into
    // it and would dangle if it viewed the local.
    text = std::move(*read);
    return parseStat(text);
}

// The process's PID in the innermost PID namespace it is in: the last number of "NSpid:".
std::optional<int> innermostPid(int pid, std::string_view procRoot) {
    const auto status = readProcessFile(pid, "status", procRoot);
    if (!status) return std::nullopt;
    const auto at = status->find("\nNSpid:");
    if (at == std::string::npos) return std::nullopt;
    const auto lineEnd = std::min(status->find('\n', at + 1), status->size());
    // The 8 skips the newline, the six characters of "NSpid:" and the separator after them.
    const std::string_view line(status->data() + at + 8, lineEnd - at - 8);
    // For "4711\t1" this gives 5, so 1 is parsed. With a single number no separator is found, and
    // npos + 1 wraps to 0, which takes the whole line.
    const auto start = line.find_last_of(" \t") + 1;
    int inner = 0;
    const auto [last, error] = std::from_chars(line.data() + start, line.data() + line.size(), inner);
    if (error != std::errc{} || last != line.data() + line.size()) return std::nullopt;
    return inner;
}

constexpr unsigned long kernelThreadFlag = 0x00200000; // PF_KTHREAD
constexpr int kernelThreadParent = 2;                  // kthreadd starts every kernel thread
} // namespace

std::optional<unsigned long long> startTicks(int pid, std::string_view procRoot) {
    const auto found = origin(pid, procRoot);
    if (!found) return std::nullopt;
    return found->startTicks;
}

std::optional<Origin> origin(int pid, std::string_view procRoot) {
    std::string text;
    const auto fields = readStat(pid, procRoot, text);
    if (!fields) return std::nullopt;
    return Origin{fields->startTicks, fields->parent};
}

const char* systemProcess(int pid, std::string_view procRoot) {
    if (pid == 1) return "is the system's first process";
    std::string text;
    const auto fields = readStat(pid, procRoot, text);
    if (!fields) return nullptr;
    if (pid == kernelThreadParent || fields->parent == kernelThreadParent ||
        (fields->flags & kernelThreadFlag))
        return "is a kernel thread";
    // A missing or unreadable NSpid line gives an empty optional, which never equals 1, so the
    // process is not reported as a namespace's first.
    if (innermostPid(pid, procRoot) == 1) return "is the first process of its PID namespace";
    return nullptr;
}

namespace {
Result fromErrno(int error) {
    if (error == ESRCH) return {Outcome::gone};
    // Kept apart from other errors because terminateProcess goes on to the administrator's helper
    // only for this outcome.
    if (error == EPERM) return {Outcome::refused, error};
    return {Outcome::failed, error};
}
} // namespace

Result signalProcess(int pid, unsigned long long expectedStartTicks, int signal, Check check) {
    // kill(2) reads 0 and negative numbers as process groups (-1: every process the caller may signal);
    // a listed process never has one of those.
    if (pid <= 0) return {Outcome::failed, ESRCH};
    if (expectedStartTicks == 0) return {Outcome::unverified};
    const int pidfd = int(::syscall(SYS_pidfd_open, pid, 0));
    if (pidfd < 0 && errno != ENOSYS) {
        // EINVAL: a PID with no tasks left, on its way out.
        return errno == EINVAL ? Result{Outcome::gone} : fromErrno(errno);
    }
    // Read after the pidfd is open: in the other order the PID could change hands between the two
    // steps, and the pidfd would pin a process that was never compared.
    const auto started = startTicks(pid);
    Result result{Outcome::sent};
    if (!started) {
        result = {Outcome::gone};
    } else if (*started != expectedStartTicks) {
        result = {Outcome::replaced};
    } else if (const char* reason = check ? check(pid) : nullptr) {
        result = {Outcome::declined, 0, reason};
    } else {
        // Without pidfds (kernels before 5.3) the check and the signal are as close as they can be.
        const long sent =
            pidfd >= 0 ? ::syscall(SYS_pidfd_send_signal, pidfd, signal, nullptr, 0) : ::kill(pid, signal);
        // errno has to be read before the close below, which may overwrite it.
        if (sent != 0) result = fromErrno(errno);
    }
    if (pidfd >= 0) ::close(pidfd);
    return result;
}

} // namespace ProcessSignal
