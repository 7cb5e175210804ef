#pragma once

#include "monitor/NotificationRequest.h"

#include <QDBusConnection>
#include <QHash>
#include <QObject>
#include <QPointer>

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
