#pragma once

#include "RowTexts.h"
#include "discovery/ProcessTermination.h"

#include <QCoroTask>
#include <functional>

// Everything the panel gives a row.
struct PortRowData {
    using OnKill = std::function<QCoro::Task<KillResult>(bool force)>;
    using OnDocker = std::function<QCoro::Task<std::expected<void, DockerError>>(DockerAction)>;
    using OnStopUnit = std::function<QCoro::Task<std::expected<void, QString>>()>;

    ListeningPort port;
    ServiceInfo service;
    ProcessPresentation presentation;
    OnKill onKill;
    std::optional<DockerBinding> docker;
    OnDocker onDocker;
    int projectContainerCount = 0;
    // The systemd unit the listener belongs to: Stop is the row's first action, Kill its menu's.
    std::optional<SystemdUnit> unit;
    OnStopUnit onStopUnit;
    bool startedAgain = false; // systemd started the unit again after a kill here
    // A change here alone repaints the row without rebuilding its texts.
    bool isSelected = false;
    std::function<void()> onHide;
};
