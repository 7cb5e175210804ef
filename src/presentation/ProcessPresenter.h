#pragma once

#include "discovery/ListeningPort.h"
#include "monitor/ProcessDetails.h"
#include "services/ServiceKind.h"

#include <QHash>
#include <QIcon>

// What a row shows about a process; the icon is always there (a mask icon when it is a kind's symbol).
struct ProcessPresentation {
    QString displayName;
    QIcon icon;
    std::optional<QString> executablePath;
    std::optional<QString> workingDirectory;
    std::optional<QString> commandLine;
    std::optional<QDateTime> startDate;

    // Icons compare by identity: the same cached image, or not.
    bool operator==(const ProcessPresentation& other) const {
        return displayName == other.displayName && icon.cacheKey() == other.icon.cacheKey() &&
               executablePath == other.executablePath && workingDirectory == other.workingDirectory &&
               commandLine == other.commandLine && startDate == other.startDate;
    }
};

// Turns a process's details into what its row shows. An application is shown by its name only with its
// icon; without one, by the process name and the kind's symbol. Icons are looked up once per name.
// Interface thread only (icon themes are).
class ProcessPresenter {
public:
    ProcessPresentation present(const ListeningPort& port, const ProcessDetails& details, ServiceKind kind);
    QIcon symbol(ServiceKind kind);

private:
    QIcon applicationIcon(const QString& name);

    QHash<QString, QIcon> icons_;
    QHash<ServiceKind, QIcon> symbols_;
};
