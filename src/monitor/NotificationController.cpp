/*
 * Builds the notifications for new ports and failed kills, and carries out the button the user
 * presses. New ports pass through the announcer, which calls back into newPortRequest for a single
 * one, and the results go to the deliver operation. An answer comes back through the responder as
 * an action and a port id, which handleAction looks up afresh before acting.
 */
#include "NotificationController.h"

#include "docker/ContainerListing.h"

namespace {
// These identifiers go out with the buttons and are compared again in handleAction, so both sides
// have to use the same constants.
const QString openAction = QStringLiteral("open");
const QString killAction = QStringLiteral("kill");
} // namespace

QList<NotificationCategory> notificationCategories() {
    const NotificationAction open{openAction, NotificationController::tr("Open"), false};
    const NotificationAction kill{killAction, NotificationController::tr("Kill"), true};
    return {{QStringLiteral("port.open.kill"), {open, kill}},
            {QStringLiteral("port.open"), {open}},
            {QStringLiteral("port.kill"), {kill}}};
}

QString newPortBody(const ListeningPort& port, const std::optional<DockerBinding>& binding) {
    // Without a process there is no PID to show, so the user stands in its place. Passing both
    // values to one arg call keeps a "%2" inside a process name from being taken for a
    // placeholder.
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

NotificationController::NotificationController(NotificationOperations operations)
    : operations_(std::move(operations)),
      announcer_([this](const NewPort& p) { return newPortRequest(p.port, p.binding); },
                 [this] { return operations_.now(); }),
      responder_([this](QString action, QString portID) {
          return handleAction(std::move(action), std::move(portID));
      }) {}

void NotificationController::announce(const QList<NewPort>& fresh, const QSet<QString>& listed) {
    for (const NotificationRequest& request : announcer_.announce(fresh, listed))
        operations_.deliver(request);
}

NotificationRequest
NotificationController::newPortRequest(const ListeningPort& port,
                                       const std::optional<DockerBinding>& binding) const {
    // The category has to be one that notificationCategories defines. A process gets Kill, plus
    // Open when its URL can be opened; a container gets Open or, without a usable URL, no category
    // at all.
    const ServiceInfo service = operations_.service(port);
    const bool canOpen = service.url && operations_.canOpenURL(*service.url);
    std::optional<QString> category;
    if (binding) {
        // The forwarder of a container is not what the user would mean to kill.
        if (canOpen) category = QStringLiteral("port.open");
    } else {
        category = canOpen ? QStringLiteral("port.open.kill") : QStringLiteral("port.kill");
    }
    return {port.id(), tr("New service on port %1").arg(port.port), newPortBody(port, binding),
            QVariantMap{{QStringLiteral("portID"), port.id()}}, category};
}

void NotificationController::reportKillFailure(const ListeningPort& port, const KillError& error) {
    // The prefix keeps a failure from replacing the port's own notification, while a second
    // failure for the same port replaces the first. With no user info or category, it offers no
    // buttons.
    operations_.deliver({QStringLiteral("kill-failed:") + port.id(),
                         tr("Could not kill %1 on port %2").arg(port.processName, QString::number(port.port)),
                         error.description(),
                         {},
                         std::nullopt});
}

QCoro::Task<> NotificationController::handleAction(QString actionIdentifier, QString portID) {
    // Gone, or hidden, since the notification was posted: nothing to do.
    const std::optional<ListeningPort> listed = operations_.listed(portID);
    if (!listed) co_return;
    const ListeningPort port = *listed;

    if (actionIdentifier == openAction) {
        if (const auto url = operations_.service(port).url) operations_.openURL(*url);
    } else if (actionIdentifier == killAction) {
        // Checked again here because the port may have passed to a container since a notification
        // with a Kill button was posted.
        if (operations_.isContainer(port)) co_return;
        // The controller may be destroyed while the kill is awaited. The weak pointer lives in the
        // coroutine's own frame, so it can be tested without touching members, and it has to be
        // tested before reportKillFailure uses them. A successful or cancelled kill is not
        // reported.
        const std::weak_ptr<bool> alive = alive_;
        const KillResult result = co_await operations_.kill(port);
        if (alive.expired() || result || result.error().kind == KillError::Case::cancelled) co_return;
        reportKillFailure(port, result.error());
    }
}
