#pragma once

#include <QCoroTask>
#include <QHash>
#include <QString>
#include <QStringList>
#include <expected>
#include <optional>

// Runs a command-line tool as a child process and collects its output. Every outside tool whose output
// Tidewell reads goes through here, so the guarantees live in one place: both pipes are drained at the
// same time; the tool runs in a process group of its own, and a run still unfinished at the time-out
// (the tool itself, or anything it started that keeps the pipes open) sends SIGTERM to that group and,
// 2 s later, SIGKILL; a run with a time-out ends no later than 1 s after that, whatever still holds the
// pipes. Nothing the tool started outlives the run: the group is ended with it, and a run cut short
// also ends what left the group, found by a mark in its environment (TIDEWELL_TOOL_RUN).
namespace Subprocess {

// Far more than any tool Tidewell runs prints (lsof says about 60 bytes per listening socket, 2.4 KB for
// the busy-desktop fixture's 40); past it the tool is ended and the run fails rather than fill memory.
inline constexpr qsizetype outputLimit = 16 * 1024 * 1024;

// Why a run gave no result.
struct Failure {
    enum class Kind { launch, outputTooLarge, lostChild };
    Kind kind = Kind::launch;
    QString message; // the platform's launch error, or what went wrong afterwards

    bool operator==(const Failure&) const = default;
};

struct Result {
    int status = 0;        // exit code, or the number of the signal that ended the child
    QString stdoutText;    // everything written to standard output, UTF-8 with U+FFFD for bad bytes
    QString stderrText;    // the same for standard error
    bool timedOut = false; // the time-out fired while the child was still running

    bool operator==(const Result&) const = default;
};

using Environment = QHash<QString, QString>;

// Fails with the platform's launch error text when the child cannot be started (no timer is left behind
// in that case), when a stream passes `outputLimit`, or when the child's end cannot be observed.
// `environment`, when given, is the child's whole environment, but for the run's mark. Without a time-out the
// run waits for the child as long as it takes.
QCoro::Task<std::expected<Result, Failure>> run(QString executablePath, QStringList arguments,
                                                std::optional<Environment> environment,
                                                std::optional<QString> workingDirectory,
                                                std::optional<int> timeoutSeconds);

// Ends every run in progress as the program ends, with what each started, and starts no more. The runs
// then return their tools' fates as any killed run does.
void endAll();


// The program's own environment as a map, for callers that pass an edited copy.
Environment currentEnvironment();

// Where a system tool lives: /usr/sbin on some systems, /usr/bin on Debian.
QString systemToolPath(const QString& name);

} // namespace Subprocess
