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
    if (located_) return located_;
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

QCoro::Task<std::optional<Subprocess::Result>> DockerLocator::run(QStringList arguments,
                                                                  std::chrono::seconds timeout) {
    const auto path = locate();
    if (!path) co_return std::nullopt;
    auto environment = dockerEnvironment(*path, Subprocess::currentEnvironment());
    co_return co_await Subprocess::runOptional(*path, std::move(arguments), std::move(environment),
                                               QDir::tempPath(), int(timeout.count()));
}

std::optional<QString> locateDocker() {
    return DockerLocator::shared().locate();
}

QCoro::Task<std::optional<Subprocess::Result>> runDocker(QStringList arguments,
                                                         std::chrono::seconds timeout) {
    return DockerLocator::shared().run(std::move(arguments), timeout);
}
