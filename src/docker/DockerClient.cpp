#include "DockerClient.h"

#include <QDir>
#include <QFileInfo>

QString DockerError::description() const {
    switch (kind) {
    case Case::failed:
        return message;
    case Case::noDocker:
        return QStringLiteral("docker CLI not found");
    case Case::timedOut:
        return QStringLiteral("docker timed out");
    }
    return message;
}

const QStringList& dockerCandidates() {
    static const QStringList candidates{
        QStringLiteral("/usr/local/bin/docker"),
        QStringLiteral("/opt/homebrew/bin/docker"),
        QDir::homePath() + QStringLiteral("/.docker/bin/docker"),
        QStringLiteral("/Applications/Docker.app/Contents/Resources/bin/docker"),
        QStringLiteral("/Applications/OrbStack.app/Contents/MacOS/xbin/docker"),
        QStringLiteral("/usr/bin/docker"),
    };
    return candidates;
}

DockerLocator::DockerLocator(QStringList candidates) : candidates_(std::move(candidates)) {}

DockerLocator& DockerLocator::shared() {
    static DockerLocator locator(dockerCandidates());
    return locator;
}

std::optional<QString> DockerLocator::locate() {
    QMutexLocker lock(&mutex_);
    if (located_ && QFileInfo(*located_).isExecutable()) return located_;
    located_.reset(); // removed since it was found: look again
    for (const QString& path : candidates_) {
        const QFileInfo info(path); // follows a symbolic link to the file it names
        if (info.isFile() && info.isExecutable()) {
            located_ = path;
            break;
        }
    }
    return located_;
}

Subprocess::Environment dockerEnvironment(const QString& dockerPath, Subprocess::Environment environment) {
    const QString inherited = environment.value(QStringLiteral("PATH"), QStringLiteral("/usr/bin:/bin"));
    const QString clientFolder = QFileInfo(dockerPath).path();
    environment.insert(
        QStringLiteral("PATH"),
        QStringList{clientFolder, "/usr/local/bin", "/opt/homebrew/bin", inherited}.join(u':'));
    return environment;
}

QCoro::Task<std::expected<Subprocess::Result, DockerError>> DockerLocator::run(QStringList arguments,
                                                                               std::chrono::seconds timeout) {
    const auto path = locate();
    if (!path) co_return std::unexpected(DockerError::noDocker());
    auto environment = dockerEnvironment(*path, Subprocess::currentEnvironment());
    auto run = co_await Subprocess::run(*path, std::move(arguments), std::move(environment), QDir::tempPath(),
                                        int(timeout.count()));
    if (run) co_return std::move(*run);
    if (run.error().kind == Subprocess::Failure::Kind::launch)
        co_return std::unexpected(DockerError::failed(QStringLiteral("docker could not be launched")));
    co_return std::unexpected(DockerError::failed(QStringLiteral("docker ") + run.error().message));
}

std::optional<QString> locateDocker() {
    return DockerLocator::shared().locate();
}
