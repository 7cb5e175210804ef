#pragma once

#include "NewPortAnnouncer.h"
#include "NotificationRequest.h"
#include "discovery/ProcessTermination.h"
#include "services/ServiceKind.h"

#include <QCoreApplication>
#include <QUrl>
#include <chrono>
#include <functional>
#include <memory>

// The three button sets of new-port notifications.
QList<NotificationCategory> notificationCategories();
QString newPortBody(const ListeningPort& port, const std::optional<DockerBinding>& binding);

// What the notifications need of the monitor: the desktop's delivery and the clock of its limits, the
// ports listed now and what each offers, and the kill.
struct NotificationOperations {
    std::function<void(const NotificationRequest&)> deliver;
    std::function<std::chrono::steady_clock::time_point()> now;
    // A listed port by its id; nothing when it is gone or hidden.
    std::function<std::optional<ListeningPort>(const QString& portID)> listed;
    std::function<ServiceInfo(const ListeningPort&)> service;
    std::function<bool(const QUrl&)> canOpenURL;
    std::function<void(const QUrl&)> openURL;
    // A container's port: its forwarder is not what the user would mean to kill.
    std::function<bool(const ListeningPort&)> isContainer;
    std::function<QCoro::Task<KillResult>(ListeningPort)> kill;
};

// What the monitor tells through notifications, and what the user's answer does: new ports (within the
// announcer's limits) with the buttons each can carry, kills that failed, an address that could not be
// opened.
class NotificationController {
    Q_DECLARE_TR_FUNCTIONS(NotificationController)

public:
    explicit NotificationController(NotificationOperations operations);

    // After a published pass: the ports new in it (empty when nothing may be announced) and every id
    // listed; what the limits held back goes out when they allow, news or not.
    void announce(const QList<NewPort>& fresh, const QSet<QString>& listed);
    // Notifications are off: nothing held back is posted later.
    void reset() { announcer_.reset(); }

    NotificationRequest newPortRequest(const ListeningPort& port,
                                       const std::optional<DockerBinding>& binding) const;
    // Hears the user's choice on the notifications.
    NotificationResponder* responder() { return &responder_; }

private:
    QCoro::Task<> handleAction(QString actionIdentifier, QString portID);
    void reportKillFailure(const ListeningPort& port, const KillError& error);

    NotificationOperations operations_;
    NewPortAnnouncer announcer_;
    NotificationResponder responder_;
    // Outlives nothing: a kill that ends after the controller has gone finds it expired.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
