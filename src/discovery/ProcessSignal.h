#pragma once

// Signals a listed process, not a number: the PID and the start time from the scan must still name the
// same process when the signal goes out. Free of Qt, so that the administrator's helper, which runs as
// root, shares this very code.

#include <optional>
#include <string_view>

namespace ProcessSignal {

enum class Outcome {
    sent,     // delivered to the listed process
    gone,     // the listed process has ended; nothing was signalled
    replaced, // another process holds the PID now; nothing was signalled
    refused,  // the process belongs to someone else (EPERM)
    failed,   // any other error, in `error`
};

struct Result {
    Outcome outcome;
    int error = 0; // errno for `failed`
};

// The fields of /proc/PID/stat that identify a process. The command name sits in parentheses and may
// itself hold spaces and parentheses: the fields that follow start after the last ")".
struct StatFields {
    std::string_view command;
    char state = 0;
    unsigned long long startTicks = 0; // clock ticks since boot
};
std::optional<StatFields> parseStat(std::string_view stat);

// The start of a running process, or nothing when it is gone. `procRoot` is where /proc is.
std::optional<unsigned long long> startTicks(int pid, std::string_view procRoot = "/proc");

// Opens the process (a pidfd pins it), compares its start with `expectedStartTicks` and only then
// signals it through the pidfd, so that a PID taken over by another process in between is never hit.
// `expectedStartTicks` 0 means unknown: the process is signalled as it is.
Result signalProcess(int pid, unsigned long long expectedStartTicks, int signal);

} // namespace ProcessSignal
