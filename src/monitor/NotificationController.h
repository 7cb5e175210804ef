#pragma once

#include "NewPortAnnouncer.h"
#include "NotificationRequest.h"
#include "discovery/ProcessTermination.h"

#include <QCoreApplication>

class PortMonitor;

// The three button sets of new-port notifications.
QList<NotificationCategory> notificationCategories();
QString newPortBody(const ListeningPort& port, const std::optional<DockerBinding>& binding);

// What the monitor tells through notifications, and what the user's answer does: new ports (within the
// announcer's limits) with the buttons each can carry, kills that failed, an address that could not be
// opened. Reaches the desktop only through the monitor's injected operations.
class NotificationController {
    Q_DECLARE_TR_FUNCTIONS(NotificationController)

public:
    explicit NotificationController(PortMonitor& monitor);

    // After a published pass: the ports new in it (empty when nothing may be announced) and every id
    // listed; what the limits held back goes out when they allow, news or not.
    void announce(const QList<NewPort>& fresh, const QSet<QString>& listed);
    // Notifications are off: nothing held back is posted later.
    void reset() { announcer_.reset(); }

    NotificationRequest newPortRequest(const ListeningPort& port,
                                       const std::optional<DockerBinding>& binding) const;
    QCoro::Task<> handleAction(QString actionIdentifier, QString portID);
    void reportKillFailure(const ListeningPort& port, const KillError& error);
    NotificationResponder* responder() { return &responder_; }

private:
    PortMonitor& monitor_;
    NewPortAnnouncer announcer_;
    NotificationResponder responder_;
};
