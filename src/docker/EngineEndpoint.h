#pragma once

#include <QString>
#include <QStringList>

// What says which engine the user works with: the environment the docker client reads and the places
// it keeps its contexts.
struct EndpointEnvironment {
    QString dockerHost;    // DOCKER_HOST
    QString dockerContext; // DOCKER_CONTEXT
    QString configFolder;  // DOCKER_CONFIG, else ~/.docker
    QString runtimeFolder; // XDG_RUNTIME_DIR

    // This program's own environment.
    static EndpointEnvironment current();
};

// Where the engines' APIs are asked. `sockets` in order; `clientOnly` when the user's engine is reached
// some other way (ssh://, tcp://), so that only its client can ask it.
struct EngineEndpoints {
    QStringList sockets;
    bool clientOnly = false;
    bool operator==(const EngineEndpoints&) const = default;
};

// The user's choice first, as the client makes it: DOCKER_HOST, then the current context (DOCKER_CONTEXT,
// else config.json's currentContext) and its docker endpoint. Without a choice, every standard socket
// that exists: rootless Docker's, the system's Docker, rootless and rootful Podman, each once (podman-docker
// links Docker's path to Podman's socket).
EngineEndpoints chooseEndpoints(const EndpointEnvironment& environment);

// The socket path of a "unix://" address; empty for any other.
QString unixSocketPath(const QString& host);

// The standard sockets, in the order they are tried.
QStringList standardSockets(const QString& runtimeFolder);

// Whether `path` is a unix socket (following a symbolic link).
bool isUnixSocket(const QString& path);
