#pragma once

#include "DockerClient.h"
#include "EngineAPI.h"

#include <expected>
#include <variant>

// What a container row can do: take down a compose service or project, or stop a bare container.
struct DockerAction {
    struct DownService {
        QString project, service;
        bool operator==(const DownService&) const = default;
    };
    struct DownProject {
        QString project;
        bool operator==(const DownProject&) const = default;
    };
    struct StopContainer {
        QString id, name; // the name is for the interface's texts only
        bool operator==(const StopContainer&) const = default;
    };
    std::variant<DownService, DownProject, StopContainer> value;
    // The API socket of the container's engine; empty when its client listed it. A stop goes through the
    // API there, and a compose tool is pointed at it.
    QString endpoint{};

    static DockerAction downService(QString project, QString service) {
        return {DownService{std::move(project), std::move(service)}};
    }
    static DockerAction downProject(QString project) { return {DownProject{std::move(project)}}; }
    static DockerAction stopContainer(QString id, QString name) {
        return {StopContainer{std::move(id), std::move(name)}};
    }

    // Stops one container, where the others take a compose service or project down.
    bool stopsContainer() const { return std::holds_alternative<StopContainer>(value); }

    bool operator==(const DockerAction&) const = default;
};

size_t qHash(const DockerAction& action, size_t seed = 0);

// The client's arguments for an action; each text is one argument, never seen by a shell, and "--" keeps
// a name that starts with "-" from being read as an option.
QStringList commandArguments(const DockerAction& action);
// podman-compose's arguments for a compose action (it takes the project before the command).
QStringList podmanComposeArguments(const DockerAction& action);

// Where podman-compose is looked for: beside the client, then the local, package and per-user places.
QStringList podmanComposeCandidates(const QString& clientPath);

// What the engine's answer to `POST /containers/{id}/stop` means: stopped (204), or already (304).
std::expected<void, DockerError> interpretStopAnswer(const std::expected<APIResponse, DockerError>& answer);

QCoro::Task<std::expected<void, DockerError>> runAction(DockerAction action,
                                                        DockerLocator& locator = DockerLocator::shared());

// What a finished run of an action means; `program` names the client in a failure without a message.
std::expected<void, DockerError> interpretActionRun(const std::expected<Subprocess::Result, DockerError>& run,
                                                    const QString& program = QStringLiteral("docker"));
