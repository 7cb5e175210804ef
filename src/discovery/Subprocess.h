#pragma once

#include <QCoroTask>
#include <QHash>
#include <QString>
#include <QStringList>
#include <expected>
#include <optional>

// Runs a command-line tool as a child process and collects its output. Every outside tool whose output
// Tidewell reads goes through here, so the guarantees live in one place: both pipes are drained at the
// same time, a child still running at the time-out gets SIGTERM and, 2 s later, SIGKILL, and the run
// only ends once the child has ended and both pipes are closed.
namespace Subprocess {

struct Result {
    int status = 0;        // exit code, or the number of the signal that ended the child
    QString stdoutText;    // everything written to standard output, UTF-8 with U+FFFD for bad bytes
    QString stderrText;    // the same for standard error
    bool timedOut = false; // the time-out fired while the child was still running

    bool operator==(const Result&) const = default;
};

using Environment = QHash<QString, QString>;

// Fails with the platform's launch error text when the child cannot be started; no timer is left behind
// in that case. `environment`, when given, is the child's whole environment. Without a time-out the run
// waits for the child as long as it takes.
QCoro::Task<std::expected<Result, QString>> run(QString executablePath, QStringList arguments,
                                                std::optional<Environment> environment,
                                                std::optional<QString> workingDirectory,
                                                std::optional<int> timeoutSeconds);

// The form every caller uses: a launch failure becomes "no result".
QCoro::Task<std::optional<Result>> runOptional(QString executablePath, QStringList arguments,
                                               std::optional<Environment> environment,
                                               std::optional<QString> workingDirectory,
                                               std::optional<int> timeoutSeconds);

// The program's own environment as a map, for callers that pass an edited copy.
Environment currentEnvironment();

// Where a system tool lives: /usr/sbin on some systems, /usr/bin on Debian.
QString systemToolPath(const QString& name);

} // namespace Subprocess
