// The administrator's side of a kill, started through pkexec when the process belongs to someone else:
//   tidewell-kill PID START-TICKS TERM|KILL
//   tidewell-kill --socket INODE[,INODE…] PORT TERM|KILL
// The first form signals the process only if PID still names the process that started at START-TICKS
// (clock ticks since boot, from /proc/PID/stat) and it holds a listening TCP or UDP socket. The second, for a
// listener whose PID its user could not see, signals every process that holds one of the sockets INODE
// (a listener's IPv4 and IPv6 sockets, and those of processes sharing its port), only while each still
// listens on PORT or is gone. Neither signals the system's first process, a PID namespace's, or a
// kernel thread. Nothing else: no shell, no environment, no other signal.
// Exit status: 0 signalled, or already gone; 1 nothing was signalled because the target is not the one
// listed (the reason on standard error); 2 bad arguments; 3 the signal failed (the reason on standard
// error).
#include "discovery/ProcessSignal.h"
#include "discovery/SocketHolders.h"

#include <charconv>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <vector>

namespace {
template <typename T> bool readPositive(std::string_view text, T& value) {
    if (text.empty() || text.size() > 20 || text.front() == '0') return false;
    for (const char c : text)
        if (c < '0' || c > '9') return false;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc{} && end == text.data() + text.size() && value > 0;
}

int usage() {
    std::fputs("usage: tidewell-kill PID START-TICKS TERM|KILL\n"
               "       tidewell-kill --socket INODE[,INODE...] PORT TERM|KILL\n",
               stderr);
    return 2;
}

int signalNumber(std::string_view name) {
    if (name == "TERM") return SIGTERM;
    if (name == "KILL") return SIGKILL;
    return 0;
}

// What the administrator's password allows is ending a listener: whatever else the caller names is
// turned down.
const char* refusal(int pid) {
    if (const char* why = ProcessSignal::systemProcess(pid)) return why;
    if (!SocketHolders::holdsListener(pid)) return "holds no listening socket";
    return nullptr;
}

// "12,34": each a positive number, at most 64 of them.
bool readInodes(std::string_view text, std::vector<unsigned long long>& inodes) {
    for (;;) {
        const size_t comma = text.find(',');
        unsigned long long inode = 0;
        if (!readPositive(text.substr(0, comma), inode) || inodes.size() >= 64) return false;
        inodes.push_back(inode);
        if (comma == std::string_view::npos) return true;
        text.remove_prefix(comma + 1);
    }
}

int killSocketHolders(char** argv) {
    std::vector<unsigned long long> inodes;
    unsigned port = 0;
    const int signal = signalNumber(argv[4]);
    if (!readInodes(argv[2], inodes) || !readPositive(argv[3], port) || port > 65535 || signal == 0)
        return usage();
    const auto result = SocketHolders::signalHolders(inodes, port, signal);
    switch (result.outcome) {
    case SocketHolders::Outcome::signalled:
        return 0;
    case SocketHolders::Outcome::closed:
        std::fprintf(stderr, "The listener on port %u is closed already; nothing was signalled\n", port);
        return 0;
    case SocketHolders::Outcome::notListener:
        std::fprintf(stderr, "Socket %s no longer listens on port %u; nothing was signalled\n", argv[2],
                     port);
        return 1;
    case SocketHolders::Outcome::noHolder:
        if (result.heldBy)
            std::fprintf(stderr,
                         "The listener on port %u is held only by a process that %s, which is not ended; "
                         "nothing was signalled\n",
                         port, result.heldBy);
        else
            std::fprintf(stderr, "No process holds the listener on port %u; nothing was signalled\n", port);
        return 1;
    case SocketHolders::Outcome::failed:
        std::fprintf(stderr, "%s\n", std::strerror(result.error));
        return 3;
    }
    return 3;
}
} // namespace

int main(int argc, char** argv) {
    if (argc == 5 && std::string_view(argv[1]) == "--socket") return killSocketHolders(argv);
    if (argc != 4) return usage();
    int pid = 0;
    unsigned long long started = 0;
    if (!readPositive(argv[1], pid) || !readPositive(argv[2], started)) return usage();
    const int signal = signalNumber(argv[3]);
    if (signal == 0) return usage();

    const auto result = ProcessSignal::signalProcess(pid, started, signal, &refusal);
    switch (result.outcome) {
    case ProcessSignal::Outcome::sent:
    case ProcessSignal::Outcome::gone:
        return 0;
    case ProcessSignal::Outcome::replaced:
        std::fputs("No such process\n", stderr);
        return 1;
    case ProcessSignal::Outcome::declined:
        std::fprintf(stderr, "Process %d %s; nothing was signalled\n", pid, result.reason);
        return 1;
    case ProcessSignal::Outcome::unverified:
        return usage();
    case ProcessSignal::Outcome::refused:
    case ProcessSignal::Outcome::failed:
        std::fprintf(stderr, "%s\n", std::strerror(result.error));
        return 3;
    }
    return 3;
}
