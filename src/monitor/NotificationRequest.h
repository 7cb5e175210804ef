#pragma once

#include <QCoroTask>
#include <QObject>
#include <QVariantMap>
#include <functional>
#include <optional>

// A button of a notification.
struct NotificationAction {
    QString identifier;
    QString title;
    bool destructive = false;
    bool operator==(const NotificationAction&) const = default;
};

// A named set of buttons a notification can carry.
struct NotificationCategory {
    QString identifier;
    QList<NotificationAction> actions;
    bool operator==(const NotificationCategory&) const = default;
};

// One notification to show. A request whose identifier was shown before replaces that notification.
struct NotificationRequest {
    QString identifier;
    QString title;
    QString body;
    QVariantMap userInfo;
    std::optional<QString> category;
    bool operator==(const NotificationRequest&) const = default;
};

// Receives the user's choice on a notification and hands it to `handle` with the port id it carries.
class NotificationResponder : public QObject {
    Q_OBJECT
public:
    using Handle = std::function<QCoro::Task<>(QString actionIdentifier, QString portID)>;
    explicit NotificationResponder(Handle handle, QObject* parent = nullptr);

    // Runs `handle` when the user info holds a "portID" text; a response without one is completed
    // with no action.
    QCoro::Task<> didReceive(QString actionIdentifier, QVariantMap userInfo);

private:
    const Handle handle_;
};
