/*
 * Carries one row's facts and its action callbacks, replaced as a whole on each update.
 */
#pragma once

#include "RowTexts.h"
#include "discovery/ProcessTermination.h"

#include <QCoroTask>
#include <functional>

// Everything the panel gives a row.
struct PortRowData {
    using OnKill = std::function<QCoro::Task<KillResult>(bool force)>;
    using OnDocker = std::function<QCoro::Task<std::expected<void, DockerError>>(DockerAction)>;

    ListeningPort port;
    ServiceInfo service;
    ProcessPresentation presentation;
    // Copied into the running kill, which can outlast the row.
    OnKill onKill;
    std::optional<DockerBinding> docker;
    OnDocker onDocker;
    int projectContainerCount = 0;
    // A change here alone repaints the row without rebuilding its texts.
    bool isSelected = false;
    std::function<void()> onHide;
};
