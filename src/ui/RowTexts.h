#pragma once

#include "discovery/CgroupPaths.h"
#include "discovery/ListeningPort.h"
#include "discovery/ProcessTermination.h"
#include "docker/ContainerActions.h"
#include "docker/ContainerListing.h"
#include "presentation/ProcessPresenter.h"
#include "services/ServiceKind.h"

#include <optional>

// The texts of a port's row, as pure functions of what the row is given.

// The container's compose service or name for a container row, else the process's display name.
QString rowName(const std::optional<DockerBinding>& docker, const ProcessPresentation& presentation);

// "1 listening port", "12 listening ports".
QString listeningPortsText(int count);

struct RowSubtitle {
    QString text;
    bool showsPid = false;
    bool operator==(const RowSubtitle&) const = default;
};
// Where the process runs: the compose project or the container id, else the project folder (for the
// user's own processes) or the owner, followed by the PID.
RowSubtitle rowSubtitle(const ListeningPort& port, const std::optional<DockerBinding>& docker,
                        const ProcessPresentation& presentation, const QString& currentUser,
                        const QString& homeDirectory);

// What the panel says when the search matches only listeners of other users, which are hidden while
// system ports are: the port is in use, by whom, and how to see it.
struct HiddenMatchTexts {
    QString title;
    QString description;
};
HiddenMatchTexts hiddenMatchTexts(const QList<ListeningPort>& matches);

QString rowTooltip(const ListeningPort& port, const std::optional<DockerBinding>& docker,
                   const ProcessPresentation& presentation);

// False only for loopback binds: "localhost", "::1" and 127.x.x.x.
bool reachableFromNetwork(const QString& bindAddress);

QString openButtonHelp(const ServiceInfo& service, bool canOpenService);

// A tooltip that shows `text` exactly as it is. Qt reads a tooltip that looks like markup as rich text,
// and names, paths and container labels are chosen by whoever started the process.
QString plainTooltip(const QString& text);

// What the container control does: take down the compose service, or stop a bare container.
DockerAction rowContainerAction(const DockerContainer& container);
QString containerVerb(const DockerAction& action);
// The row's container control, named for what it acts on: "Stop shop-redis-1", "Down web".
QString containerControlName(const DockerAction& action, const QString& target);

// The abbreviated date and short time of the user's locale.
QString startedText(const QDateTime& date);

// What a screen reader hears when a container action has ended: "Stopped web", "Took down project shop".
QString containerActionDone(const DockerAction& action);

// A row as a screen reader says it: port, name, kind and where it runs, in that order.
QString rowSpokenName(const ListeningPort& port, const std::optional<DockerBinding>& docker,
                      const ProcessPresentation& presentation, ServiceKind kind, const QString& currentUser,
                      const QString& homeDirectory);

// What a screen reader hears after a row's name: only what the name does not say (where it listens,
// the container or the other user behind it), not the whole tooltip on every arrow press.
QString rowSpokenDescription(const ListeningPort& port, const std::optional<DockerBinding>& docker);

// What a screen reader hears when a row asks to confirm its kill (or its container action).
QString confirmationText(const ListeningPort& port, const std::optional<DockerBinding>& docker,
                         const ProcessPresentation& presentation, bool force);

// What a failed kill says: a process that outlived its SIGTERM names the way to force it, by the keys
// when the kill was asked for from the keyboard, by the pointer otherwise.
QString killFailureText(const KillError& error, bool fromKeyboard);

// A unit row's texts: the lines its tooltip adds, and its confirmation.
QStringList unitLines(const SystemdUnit& unit, bool startedAgain);
QString unitConfirmationText(const SystemdUnit& unit);
