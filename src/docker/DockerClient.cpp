#include "DockerClient.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

QString DockerError::description() const {
    switch (kind) {
    case Case::failed:
        return message;
    case Case::noDocker:
        return QCoreApplication::translate("DockerError", "docker CLI not found");
    case Case::timedOut:
        return QCoreApplication::translate("DockerError", "docker timed out");
    case Case::notRunning:
        return QCoreApplication::translate("DockerError", "The container engine is not running");
    }
    return message;
}

const QStringList& dockerCandidates() {
    static const QStringList candidates{
        QStringLiteral("/usr/local/bin/docker"),
        QDir::homePath() + QStringLiteral("/.docker/bin/docker"),
        QStringLiteral("/usr/bin/docker"),
        QStringLiteral("/snap/bin/docker"),
    };
    return candidates;
}

const QStringList& podmanCandidates() {
    static const QStringList candidates{
        QDir::homePath() + QStringLiteral("/.local/bin/podman"),
        QStringLiteral("/usr/local/bin/podman"),
        QStringLiteral("/usr/bin/podman"),
    };
    return candidates;
}

QString engineName(ContainerEngine engine) {
    return engine == ContainerEngine::podman ? QStringLiteral("Podman") : QStringLiteral("Docker");
}

ContainerEngine engineOf(const QString& path) {
    const QFileInfo info(path);
    // The name as given is tried first, then the name of the file a link leads to, so a docker
    // link to /usr/bin/podman counts as Podman. For a missing file the canonical path is empty and
    // matches nothing.
    if (info.fileName() == u"podman" || QFileInfo(info.canonicalFilePath()).fileName() == u"podman")
        return ContainerEngine::podman;
    // podman-docker's "docker" is a short shell script that runs podman; the real client is a binary.
    QFile file(path);
    // A file that can be executed but not read counts as Docker.
    if (!file.open(QIODevice::ReadOnly)) return ContainerEngine::docker;
    const QByteArray head = file.read(4096);
    // Both tests are needed: a binary may hold the word podman in its first 4096 bytes, but it
    // does not start with "#!".
    return head.startsWith("#!") && head.contains("podman") ? ContainerEngine::podman
                                                            : ContainerEngine::docker;
}

DockerLocator::DockerLocator(QStringList candidates) : candidates_(std::move(candidates)) {}

DockerLocator& DockerLocator::shared() {
    static DockerLocator locator = [] {
        QStringList candidates;
        auto addWithPath = [&](const QStringList& places, const QString& name) {
            candidates += places;
            const QString onPath = QStandardPaths::findExecutable(name);
            if (!onPath.isEmpty() && !candidates.contains(onPath)) candidates.append(onPath);
        };
        addWithPath(dockerCandidates(), QStringLiteral("docker"));
        addWithPath(podmanCandidates(), QStringLiteral("podman"));
        return DockerLocator(candidates);
    }();
    return locator;
}

// Must not take the mutex itself: client() does, and a QMutex is not recursive.
std::optional<QString> DockerLocator::locate() {
    const auto found = client();
    return found ? std::optional(found->path) : std::nullopt;
}

std::optional<ContainerClient> DockerLocator::client() {
    QMutexLocker lock(&mutex_);
    // Later calls cost one file check as long as the remembered path stays executable; the
    // candidates are not searched again, even if an earlier one has appeared.
    if (located_ && QFileInfo(located_->path).isExecutable()) return located_;
    located_.reset(); // removed since it was found: look again
    for (const QString& path : candidates_) {
        const QFileInfo info(path); // follows a symbolic link to the file it names
        if (info.isFile() && info.isExecutable()) {
            // What the file is, is read once, when it is found.
            located_ = ContainerClient{path, engineOf(path)};
            break;
        }
    }
    return located_;
}

Subprocess::Environment dockerEnvironment(const QString& dockerPath, Subprocess::Environment environment,
                                          const QString& endpoint) {
    const QString inherited = environment.value(QStringLiteral("PATH"), QStringLiteral("/usr/bin:/bin"));
    const QString clientFolder = QFileInfo(dockerPath).path();
    environment.insert(QStringLiteral("PATH"),
                       QStringList{clientFolder, "/usr/local/bin", inherited}.join(u':'));
    if (!endpoint.isEmpty()) {
        // The engine the container was listed from, whatever context the client would pick itself.
        environment.insert(QStringLiteral("DOCKER_HOST"), QStringLiteral("unix://") + endpoint);
        environment.insert(QStringLiteral("CONTAINER_HOST"), QStringLiteral("unix://") + endpoint);
        environment.remove(QStringLiteral("DOCKER_CONTEXT"));
    }
    return environment;
}

QCoro::Task<std::expected<Subprocess::Result, DockerError>>
DockerLocator::run(QStringList arguments, std::chrono::seconds timeout, QString endpoint) {
    const auto path = locate();
    if (!path) co_return std::unexpected(DockerError::noDocker());
    co_return co_await runProgram(*path, std::move(arguments), timeout, std::move(endpoint));
}

QCoro::Task<std::expected<Subprocess::Result, DockerError>>
DockerLocator::runProgram(QString path, QStringList arguments, std::chrono::seconds timeout,
                          QString endpoint) {
    auto environment = dockerEnvironment(path, Subprocess::currentEnvironment(), endpoint);
    auto run = co_await Subprocess::run(path, std::move(arguments), std::move(environment), QDir::tempPath(),
                                        int(timeout.count()));
    if (run) co_return std::move(*run);
    const QString program = QFileInfo(path).fileName();
    if (run.error().kind == Subprocess::Failure::Kind::launch)
        co_return std::unexpected(DockerError::failed(program + QStringLiteral(" could not be launched")));
    co_return std::unexpected(DockerError::failed(program + u' ' + run.error().message));
}
