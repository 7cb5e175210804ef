#pragma once

#include <QCoroTask>
#include <QDBusConnection>
#include <QHash>
#include <QObject>
#include <QPointer>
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

// The icon notifications carry: the theme name when the program's icon is installed in the hicolor
// theme of the XDG data folders, else a file:// address of the bundled icon drawn to a PNG in the cache
// folder (a program started from its build folder), so the icon shows in both cases.
QString notificationIcon();

// Desktop notifications over the session bus (org.freedesktop.Notifications): a category becomes the
// notification's action buttons, and a request identifier shown before becomes the id it replaces.
// Action signals are taken only from the bus name's current owner.
class DesktopNotifier : public QObject {
    Q_OBJECT
public:
    explicit DesktopNotifier(QDBusConnection bus, QObject* parent = nullptr);
    static DesktopNotifier& shared();

    void setCategories(const QList<NotificationCategory>& categories);
    void setDelegate(NotificationResponder* responder);
    void deliver(const NotificationRequest& request);

signals:
    // A delivered request has its notification id (mainly for tests and logs of the bus).
    void delivered(const QString& identifier, uint notificationId);

private slots:
    void actionInvoked(uint notificationId, const QString& actionKey);
    void notificationClosed(uint notificationId, uint reason);

private:
    QDBusConnection bus_;
    QHash<QString, QList<NotificationAction>> categories_;
    QHash<QString, uint> idByIdentifier_;
    QHash<uint, QVariantMap> userInfoById_;
    QPointer<NotificationResponder> delegate_;
    bool bodyMarkup_ = true;
    QString icon_ = notificationIcon();
};
