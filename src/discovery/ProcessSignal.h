#pragma once

// Signals a listed process, not a number: the PID and the start time from the scan must still name the
// same process when the signal goes out. Free of Qt, so that the administrator's helper, which runs as
// root, shares this very code.

#include <optional>
#include <string_view>

namespace ProcessSignal {

enum class Outcome {
    sent,       // delivered to the listed process
    gone,       // the listed process has ended; nothing was signalled
    replaced,   // another process holds the PID now; nothing was signalled
    refused,    // the process belongs to someone else (EPERM)
    failed,     // any other error, in `error`
    unverified, // the listing gave no start time, so which process is meant cannot be checked
    declined,   // the caller's check turned the process down, for `reason`; nothing was signalled
};

struct Result {
    Outcome outcome;
    int error = 0;                // errno for `failed`
    const char* reason = nullptr; // for `declined`
};

// The fields of /proc/PID/stat that identify a process. The command name sits in parentheses and may
// itself hold spaces and parentheses: the fields that follow start after the last ")".
struct StatFields {
    std::string_view command;
    char state = 0;
    int parent = 0;
    unsigned long flags = 0;           // the kernel's PF_* flags
    unsigned long long startTicks = 0; // clock ticks since boot
};
std::optional<StatFields> parseStat(std::string_view stat);

// The start of a running process, or nothing when it is gone. `procRoot` is where /proc is.
std::optional<unsigned long long> startTicks(int pid, std::string_view procRoot = "/proc");
// The same, with the process's parent, from one read.
struct Origin {
    unsigned long long startTicks = 0;
    int parent = 0;
};
std::optional<Origin> origin(int pid, std::string_view procRoot = "/proc");

// Why a process is one that no kill from this program may end, whoever asks: the system's first
// process, the first process of a PID namespace (a container's init), a kernel thread. Nothing when it
// is none of those, or is gone.
const char* systemProcess(int pid, std::string_view procRoot = "/proc");

// A further condition on the process, checked once it is pinned: the reason to leave it alone, or
// nothing.
using Check = const char* (*)(int pid);

// Opens the process (a pidfd pins it), compares its start with `expectedStartTicks` and only then
// signals it through the pidfd, so that a PID taken over by another process in between is never hit.
// Without a start time (0) nothing is signalled: any process may hold the PID by now.
Result signalProcess(int pid, unsigned long long expectedStartTicks, int signal, Check check = nullptr);

} // namespace ProcessSignal
