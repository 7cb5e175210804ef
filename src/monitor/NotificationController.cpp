/*
 * Turns newly listening ports into notifications and carries the user's answer back to the
 * monitor. The announcer builds its requests through newPortRequest(), and announce() delivers
 * what it returns. An answer comes back through the responder with the port id the request
 * carried, and handleAction() looks that id up again, so it acts on the port's present state and
 * not on what was posted.
 */
#include "NotificationController.h"

#include "PortMonitor.h"

#include <QPointer>

namespace {
const QString openAction = QStringLiteral("open");
const QString killAction = QStringLiteral("kill");

// The arguments are taken by value so that the coroutine's frame owns them while it is suspended.
// With the monitor gone it completes without doing anything.
QCoro::Task<> forwardNotificationAction(QPointer<PortMonitor> monitor, QString actionIdentifier,
                                        QString portID) {
    if (monitor) co_await monitor->handleNotificationAction(std::move(actionIdentifier), std::move(portID));
}
} // namespace

QList<NotificationCategory> notificationCategories() {
    const NotificationAction open{openAction, NotificationController::tr("Open"), false};
    const NotificationAction kill{killAction, NotificationController::tr("Kill"), true};
    // newPortRequest() picks among these identifiers by literal text, so both places must change
    // together.
    return {{QStringLiteral("port.open.kill"), {open, kill}},
            {QStringLiteral("port.open"), {open}},
            {QStringLiteral("port.kill"), {kill}}};
}

QString newPortBody(const ListeningPort& port, const std::optional<DockerBinding>& binding) {
    // Without a process the PID would say nothing, so the user stands in its place.
    if (!binding && !port.hasProcess())
        return NotificationController::tr("%1 (%2) started listening", "a process and its user")
            .arg(port.processName, port.user);
    if (!binding)
        return NotificationController::tr("%1 (PID %2) started listening")
            .arg(port.processName, QString::number(port.pid));
    const DockerContainer& container = binding->container;
    QString details = engineName(container.engine);
    if (container.project) details += QStringLiteral(", ") + *container.project;
    return NotificationController::tr("%1 (%2) started listening", "a container and its engine and project")
        .arg(serviceOrName(container), details);
}

NotificationController::NotificationController(PortMonitor& monitor)
    : monitor_(monitor), announcer_([this](const NewPort& p) { return newPortRequest(p.port, p.binding); },
                                    [this] { return monitor_.now(); }),
      responder_([monitor = QPointer(&monitor)](QString action, QString portID) {
          return forwardNotificationAction(monitor, std::move(action), std::move(portID));
      }) {}

void NotificationController::announce(const QList<NewPort>& fresh, const QSet<QString>& listed) {
    for (const NotificationRequest& request : announcer_.announce(fresh, listed))
        monitor_.deliver(request);
}

NotificationRequest
NotificationController::newPortRequest(const ListeningPort& port,
                                       const std::optional<DockerBinding>& binding) const {
    const ServiceInfo service = monitor_.serviceFor(port);
    const bool canOpen = service.url && monitor_.canOpenURL(*service.url);
    std::optional<QString> category;
    if (binding) {
        // The forwarder of a container is not what the user would mean to kill.
        if (canOpen) category = QStringLiteral("port.open");
    } else {
        // A web service gets both buttons, a listener without an address that can be opened only
        // the kill button.
        category = canOpen ? QStringLiteral("port.open.kill") : QStringLiteral("port.kill");
    }
    return {port.id(), tr("New service on port %1").arg(port.port), newPortBody(port, binding),
            QVariantMap{{QStringLiteral("portID"), port.id()}}, category};
}

void NotificationController::reportKillFailure(const ListeningPort& port, const KillError& error) {
    // The prefix keeps this notice from replacing the new-port one, whose identifier is the bare
    // port id.
    monitor_.deliver({QStringLiteral("kill-failed:") + port.id(),
                      tr("Could not kill %1 on port %2").arg(port.processName, QString::number(port.port)),
                      error.description(),
                      {},
                      std::nullopt});
}

QCoro::Task<> NotificationController::handleAction(QString actionIdentifier, QString portID) {
    const auto it = std::find_if(monitor_.ports().cbegin(), monitor_.ports().cend(),
                                 [&](const auto& p) { return p.id() == portID; });
    if (it == monitor_.ports().cend()) co_return; // gone, or hidden, since the notification was posted
    // A copy, because the scan that follows a kill may replace the monitor's list before the
    // failure is reported.
    const ListeningPort port = *it;

    if (actionIdentifier == openAction) {
        if (const auto url = monitor_.serviceFor(port).url) monitor_.openURL(*url);
    } else if (actionIdentifier == killAction) {
        // A container may have claimed the port since the kill button was offered.
        if (monitor_.dockerBinding(port)) co_return;
        QPointer monitor = &monitor_;
        const KillResult result = co_await monitor_.kill(port, false);
        // The monitor is tested first: if it went away during the wait, reporting through monitor_
        // would touch a destroyed object. A cancelled kill is no failure to report.
        if (!monitor || result || result.error().kind == KillError::Case::cancelled) co_return;
        reportKillFailure(port, result.error());
    }
}
