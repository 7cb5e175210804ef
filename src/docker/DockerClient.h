#pragma once

#include "discovery/Subprocess.h"

#include <QMutex>
#include <QStringList>
#include <chrono>
#include <expected>
#include <optional>

// The error of container operations, with the text the row shows.
struct DockerError {
    enum class Case { failed, noDocker, timedOut };
    Case kind = Case::failed;
    QString message; // for `failed` only

    static DockerError failed(QString message) { return {Case::failed, std::move(message)}; }
    static DockerError noDocker() { return {Case::noDocker, {}}; }
    static DockerError timedOut() { return {Case::timedOut, {}}; }

    QString description() const;
    bool operator==(const DockerError&) const = default;
};

// Where the docker client is looked for, in order: the Docker Desktop, Homebrew, per-user and OrbStack
// places, then Linux's own package path. The "~" entry is expanded on first use.
const QStringList& dockerCandidates();

// Finds the docker client among its candidates and runs it. A found path is remembered while it stays
// there; a search that finds nothing is not, so a client installed or moved later is found on the next
// call.
class DockerLocator {
public:
    explicit DockerLocator(QStringList candidates);

    // The process-wide locator over dockerCandidates().
    static DockerLocator& shared();

    std::optional<QString> locate();

    // Runs the client with `arguments` in the user's temporary folder, with the client's own folder put
    // first on PATH so that the helpers it starts are found. Fails with `noDocker` when no client was
    // found and with "docker could not be launched" when the one found did not start.
    QCoro::Task<std::expected<Subprocess::Result, DockerError>> run(QStringList arguments,
                                                                    std::chrono::seconds timeout);

private:
    const QStringList candidates_;
    QMutex mutex_;
    std::optional<QString> located_;
};

std::optional<QString> locateDocker();

// The child's environment: the program's own, with PATH rewritten for a client at `dockerPath`.
Subprocess::Environment dockerEnvironment(const QString& dockerPath, Subprocess::Environment environment);
