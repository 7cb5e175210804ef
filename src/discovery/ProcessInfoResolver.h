#pragma once

#include "ListeningPort.h"
#include "platform/DesktopEntries.h"
#include "services/ServiceKind.h"

#include <QDateTime>
#include <QHash>
#include <QIcon>
#include <QSet>
#include <optional>

// What the resolver keeps per PID.
struct Resolved {
    QString displayName;
    QIcon icon; // null when no application icon was found
    std::optional<QString> executablePath;
    std::optional<QString> workingDirectory;
    std::optional<QString> commandLine; // the arguments joined by spaces, at most 300 characters
    std::optional<QDateTime> startDate;
};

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
               executablePath == other.executablePath &&
               workingDirectory == other.workingDirectory && commandLine == other.commandLine &&
               startDate == other.startDate;
    }
};

// Process details for the rows and the search, gathered once per PID and kept until the PID leaves the
// scan. Interface thread only.
class ProcessInfoResolver {
public:
    ProcessPresentation presentation(const ListeningPort& port, ServiceKind kind);
    void prune(const QSet<qint32>& keepingPids);
    QIcon symbol(ServiceKind kind);

    // Written directly by the snapshot demo before its first pass.
    QHash<qint32, Resolved> cache;

private:
    Resolved resolve(const ListeningPort& port);

    QHash<ServiceKind, QIcon> symbols_;
};

// The folder name a row shows for a working directory, or nothing for the home folder, the file-system
// root, and the system's and the user's own data locations.
std::optional<QString> projectFolderName(const std::optional<QString>& workingDirectory,
                                         const QString& homeDirectory);
// The arguments joined by single spaces, cut to 300 characters.
QString commandLineText(const QStringList& arguments);
