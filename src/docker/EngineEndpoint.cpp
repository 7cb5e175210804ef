/*
 * Works out which sockets an engine's API is asked on, from an environment passed in as plain
 * data. chooseEndpoints returns at the first source that names a host, DOCKER_HOST or the current
 * context's metadata file, and probes the standard paths on disk only when neither does. A
 * configured host is taken without checking that its socket exists.
 */
#include "EngineEndpoint.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <sys/stat.h>

namespace {
// Small files only: a context's files are a few hundred bytes.
QJsonObject readObject(const QString& path) {
    QFile file(path);
    // A file that is missing, unreadable or not a JSON object gives an empty object, so callers
    // read missing keys as empty strings instead of handling errors.
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QJsonDocument::fromJson(file.read(1 << 20)).object();
}

// A chosen endpoint: its socket, or the client where it is no unix socket.
EngineEndpoints chosen(const QString& host) {
    const QString socket = unixSocketPath(host);
    if (socket.isEmpty()) return {{}, true};
    return {{socket}, false};
}

QString contextName(const EndpointEnvironment& environment) {
    if (!environment.dockerContext.isEmpty()) return environment.dockerContext;
    return readObject(environment.configFolder + QStringLiteral("/config.json"))
        .value(u"currentContext")
        .toString();
}
} // namespace

bool isUnixSocket(const QString& path) {
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 && S_ISSOCK(info.st_mode);
}

EndpointEnvironment EndpointEnvironment::current() {
    const QString config = qEnvironmentVariable("DOCKER_CONFIG");
    return {qEnvironmentVariable("DOCKER_HOST"), qEnvironmentVariable("DOCKER_CONTEXT"),
            config.isEmpty() ? QDir::homePath() + QStringLiteral("/.docker") : config,
            qEnvironmentVariable("XDG_RUNTIME_DIR")};
}

QString unixSocketPath(const QString& host) {
    static const QString scheme = QStringLiteral("unix://");
    if (!host.startsWith(scheme) || host.size() == scheme.size()) return {};
    return host.mid(scheme.size());
}

QStringList standardSockets(const QString& runtimeFolder) {
    QStringList sockets;
    // A runtime folder that is not absolute is no folder of this session's.
    const bool runtime = QDir::isAbsolutePath(runtimeFolder);
    // With "/run/user/1000" the list has four paths; with an empty folder only the two system ones
    // remain.
    if (runtime) sockets << runtimeFolder + QStringLiteral("/docker.sock");
    sockets << QStringLiteral("/var/run/docker.sock");
    if (runtime) sockets << runtimeFolder + QStringLiteral("/podman/podman.sock");
    sockets << QStringLiteral("/run/podman/podman.sock");
    return sockets;
}

EngineEndpoints chooseEndpoints(const EndpointEnvironment& environment) {
    if (!environment.dockerHost.isEmpty()) return chosen(environment.dockerHost);

    const QString context = contextName(environment);
    if (!context.isEmpty() && context != u"default") {
        // The client files a context's endpoints under the SHA-256 of its name.
        const QByteArray digest =
            QCryptographicHash::hash(context.toUtf8(), QCryptographicHash::Sha256).toHex();
        const QJsonObject meta = readObject(environment.configFolder + QStringLiteral("/contexts/meta/") +
                                            QString::fromLatin1(digest) + QStringLiteral("/meta.json"));
        const QString host =
            meta.value(u"Endpoints").toObject().value(u"docker").toObject().value(u"Host").toString();
        // A context whose metadata is missing or names no docker host falls through to the
        // standard sockets, as "default" does.
        if (!host.isEmpty()) return chosen(host);
    }

    EngineEndpoints found;
    QStringList seen;
    for (const QString& socket : standardSockets(environment.runtimeFolder)) {
        if (!isUnixSocket(socket)) continue;
        // Two paths can lead to one socket. If /var/run/docker.sock links to
        // /run/podman/podman.sock, both have the same canonical path, and the earlier spelling is
        // the one kept.
        const QString canonical = QFileInfo(socket).canonicalFilePath();
        if (seen.contains(canonical)) continue;
        seen << canonical;
        found.sockets << socket;
    }
    return found;
}
