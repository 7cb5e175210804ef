// The administrator's side of a kill, started through pkexec when the process belongs to someone else:
//   tidewell-kill PID START-TICKS TERM|KILL
// It signals the process only if PID still names the process that started at START-TICKS (clock ticks
// since boot, from /proc/PID/stat), and does nothing else. No shell, no environment, no other signal.
// Exit status: 0 signalled, or already gone; 1 another process holds the PID now ("No such process");
// 2 bad arguments; 3 the signal failed (the reason on standard error).
#include "discovery/ProcessSignal.h"

#include <charconv>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string_view>

namespace {
template <typename T> bool readPositive(std::string_view text, T& value) {
    if (text.empty() || text.size() > 20 || text.front() == '0') return false;
    for (const char c : text)
        if (c < '0' || c > '9') return false;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc{} && end == text.data() + text.size() && value > 0;
}

int usage() {
    std::fputs("usage: tidewell-kill PID START-TICKS TERM|KILL\n", stderr);
    return 2;
}
} // namespace

int main(int argc, char** argv) {
    if (argc != 4) return usage();
    int pid = 0;
    unsigned long long started = 0;
    if (!readPositive(argv[1], pid) || !readPositive(argv[2], started)) return usage();
    const std::string_view name = argv[3];
    int signal = 0;
    if (name == "TERM")
        signal = SIGTERM;
    else if (name == "KILL")
        signal = SIGKILL;
    else
        return usage();

    const auto result = ProcessSignal::signalProcess(pid, started, signal);
    switch (result.outcome) {
    case ProcessSignal::Outcome::sent:
    case ProcessSignal::Outcome::gone:
        return 0;
    case ProcessSignal::Outcome::replaced:
        std::fputs("No such process\n", stderr);
        return 1;
    case ProcessSignal::Outcome::refused:
    case ProcessSignal::Outcome::failed:
        std::fprintf(stderr, "%s\n", std::strerror(result.error));
        return 3;
    }
    return 3;
}
