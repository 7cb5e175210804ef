#pragma once

#include "discovery/Subprocess.h"

#include <QMutex>
#include <QStringList>
#include <chrono>
#include <expected>
#include <optional>

// The error of container operations, with the text the row shows.
struct DockerError {
    // notRunning: an engine's socket that nothing accepts on.
    enum class Case { failed, noDocker, timedOut, notRunning };
    Case kind = Case::failed;
    QString message; // for `failed` only

    static DockerError failed(QString message) { return {Case::failed, std::move(message)}; }
    static DockerError noDocker() { return {Case::noDocker, {}}; }
    static DockerError timedOut() { return {Case::timedOut, {}}; }
    static DockerError notRunning() { return {Case::notRunning, {}}; }

    QString description() const;
    bool operator==(const DockerError&) const = default;
};

// The container engine behind a client: Docker, or Podman (its own client, or the "docker" wrapper
// script of the podman-docker package).
enum class ContainerEngine { docker, podman };

// "Docker" or "Podman", for the texts that name the engine.
QString engineName(ContainerEngine engine);

// The engine a client at `path` drives: Podman when the file is podman (by name, also through a
// symbolic link) or a script that runs podman; Docker otherwise. Read from the file, without running it.
ContainerEngine engineOf(const QString& path);

// A located client and the engine it drives.
struct ContainerClient {
    QString path;
    ContainerEngine engine = ContainerEngine::docker;
    bool operator==(const ContainerClient&) const = default;
};

// Where the docker client is looked for, in order: the local and per-user places (Docker Desktop's
// among them), the package path, then the snap's. The "~" entry is expanded on first use.
const QStringList& dockerCandidates();

// Where podman is looked for when no docker client is found: the per-user, local and package paths.
const QStringList& podmanCandidates();

// Finds the container client among its candidates and runs it. A found path is remembered, with its
// engine, while it stays there; a search that finds nothing is not, so a client installed or moved later
// is found on the next call.
class DockerLocator {
public:
    explicit DockerLocator(QStringList candidates);

    // The process-wide locator over dockerCandidates() and docker on PATH, then podmanCandidates() and
    // podman on PATH.
    static DockerLocator& shared();

    std::optional<QString> locate();
    std::optional<ContainerClient> client();

    // Runs the client with `arguments` in the user's temporary folder, with the client's own folder put
    // first on PATH so that the helpers it starts are found, and pointed at the engine's API socket
    // `endpoint` where one is given. Fails with `noDocker` when no client was found and with "docker
    // could not be launched" when the one found did not start.
    QCoro::Task<std::expected<Subprocess::Result, DockerError>>
    run(QStringList arguments, std::chrono::seconds timeout, QString endpoint = {});
    // Runs another program of the engine (a compose front-end) the same way.
    static QCoro::Task<std::expected<Subprocess::Result, DockerError>>
    runProgram(QString path, QStringList arguments, std::chrono::seconds timeout, QString endpoint = {});

private:
    const QStringList candidates_;
    QMutex mutex_;
    std::optional<ContainerClient> located_;
};

// The child's environment: the program's own, with PATH rewritten for a client at `dockerPath`, and
// DOCKER_HOST and CONTAINER_HOST (Podman's) naming the API socket `endpoint` where one is given.
Subprocess::Environment dockerEnvironment(const QString& dockerPath, Subprocess::Environment environment,
                                          const QString& endpoint = {});
