/*
 * Turns the facts of a row into the list of its context menu items, each with a title and a
 * closure to run. Nothing is carried out here: the closures call the RowCommands they were given.
 * They hold copies of the commands and values they need, so the items stay usable after the row's
 * data has been replaced. Whole groups drop out when the row lacks the fact behind them, and each
 * group brings its own divider.
 */
#include "RowMenu.h"

#include "presentation/ProcessDescriber.h"
#include "services/ServiceClassifier.h"

#include <QCoreApplication>

namespace {
// The context the menu's items are translated in.
struct RowMenu {
    Q_DECLARE_TR_FUNCTIONS(RowMenu)
};
} // namespace

QString hostAndPort(const ListeningPort& port) {
    // One arg() call fills both places in a single pass, so a percent sign in the address, as in a
    // scoped IPv6 address, is not taken for a place marker.
    return QStringLiteral("%1:%2").arg(urlHost(port.bindAddress), QString::number(port.port));
}

QList<RowMenuItem> rowMenuItems(const PortRowData& data, bool canOpen, const QString& homeDirectory,
                                const RowCommands& run) {
    QList<RowMenuItem> items;
    const ListeningPort& port = data.port;
    const QString hostPort = hostAndPort(port);
    if (data.docker) {
        const DockerContainer& container = data.docker->container;
        const DockerAction action = rowContainerAction(container);
        items.append({containerControlName(action, serviceOrName(container)),
                      [run, action] { run.containerAction(action); }});
        if (container.project) {
            const int n = data.projectContainerCount;
            // rowContainerAction() sets the endpoint of the action above, but this one is built
            // directly, so the container's endpoint has to be copied over by hand.
            DockerAction down = DockerAction::downProject(*container.project);
            down.endpoint = container.endpoint;
            items.append(
                {RowMenu::tr("Down project %1 (%n container(s))", nullptr, n).arg(*container.project),
                 [run, down] { run.containerAction(down); }});
        }
        // An item always follows this divider, since "Copy host:port" is added for every row.
        items.append(RowMenuItem{});
    } else if (data.unit) {
        items.append({RowMenu::tr("Stop %1").arg(data.unit->displayName()), run.stopUnit});
        items.append(RowMenuItem{});
    }
    if (const auto url = data.service.url) {
        const QString address = url->toString(QUrl::FullyEncoded);
        // Without an app to open the address, the copy item below remains as the way to use it.
        if (canOpen) items.append({RowMenu::tr("Open %1").arg(address), [run, url] { run.open(*url); }});
        items.append({RowMenu::tr("Copy URL"), [run, address] { run.copy(address); }});
    }
    if (port.hasProcess())
        items.append({RowMenu::tr("Copy PID"), [run, pid = port.pid] { run.copy(QString::number(pid)); }});
    items.append({RowMenu::tr("Copy host:port"), [run, hostPort] { run.copy(hostPort); }});
    if (const auto path = data.presentation.executablePath)
        items.append({RowMenu::tr("Reveal in File Manager"), [run, path] { run.reveal(*path); }});
    const auto& directory = data.presentation.workingDirectory;
    if (!data.docker && directory) {
        // A known directory is not enough: if projectFolderName() gives no name for it, both
        // folder items are left out.
        if (const auto folder = projectFolderName(directory, homeDirectory)) {
            // directory is a reference into data, but capturing it by value copies the path
            // itself, so the closure does not depend on data living on.
            items.append({RowMenu::tr("Open Folder %1").arg(*folder),
                          [run, directory] { run.openFolder(*directory); }});
            items.append({RowMenu::tr("Copy Folder Path"), [run, directory] { run.copy(*directory); }});
        }
    }
    if (!data.docker && data.onHide) {
        items.append(RowMenuItem{});
        items.append({RowMenu::tr("Hide %1").arg(port.processName), data.onHide});
    }
    // A port a container publishes with no socket of its own has nothing to kill.
    if (!port.canBeEnded()) return items;
    items.append(RowMenuItem{});
    if (data.docker) {
        // These end the engine's forwarder that holds the port, not the container.
        const QString engine = engineName(data.docker->container.engine);
        // The engine's forwarder may be held by a process this user cannot see; the title then
        // leaves the PID out.
        items.append({port.hasProcess()
                          ? RowMenu::tr("Kill %1 backend (PID %2)").arg(engine, QString::number(port.pid))
                          : RowMenu::tr("Kill %1 backend").arg(engine),
                      [run] { run.kill(false); }});
        items.append({RowMenu::tr("Force Kill %1 backend").arg(engine), [run] { run.kill(true); }});
    } else {
        items.append({RowMenu::tr("Kill (SIGTERM)"), [run] { run.kill(false); }});
        items.append({RowMenu::tr("Force Kill (SIGKILL)"), [run] { run.kill(true); }});
    }
    return items;
}
