#pragma once

#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QObject>
#include <QStringList>

// Stands in for KDE's shortcut service on the test's private bus, speaking its documented interface:
// it records what was asked, answers with the keys it grants, and says when a key was pressed.
class FakeShortcutService : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.KGlobalAccel")
public:
    // On the test's bus under the service's name, on a connection of its own, as another process would
    // be; it leaves the bus with withdraw() or when it goes.
    explicit FakeShortcutService(QList<int> grants, const QString& connectionName = "shortcut-service")
        : granted(std::move(grants)), connectionName_(connectionName) {}
    ~FakeShortcutService() override { withdraw(); }
    bool serve() {
        QDBusConnection bus = connection();
        return bus.registerObject("/kglobalaccel", this, QDBusConnection::ExportScriptableSlots) &&
               bus.registerService("org.kde.kglobalaccel");
    }
    void withdraw() {
        if (!QDBusConnection(connectionName_).isConnected()) return;
        connection().unregisterService("org.kde.kglobalaccel");
        QDBusConnection::disconnectFromBus(connectionName_);
    }
    QDBusConnection connection() const {
        return QDBusConnection::connectToBus(QDBusConnection::SessionBus, connectionName_);
    }

    QList<QStringList> registered;
    QList<std::pair<QList<int>, uint>> asked; // keys and flags of each setShortcut
    QList<int> granted;                       // what setShortcut answers: the user's keys, or none

private:
    QString connectionName_;

public slots:
    Q_SCRIPTABLE void doRegister(const QStringList& actionId) { registered.append(actionId); }
    Q_SCRIPTABLE QList<int> setShortcut(const QStringList&, const QList<int>& keys, uint flags) {
        asked.append({keys, flags});
        return granted;
    }
    Q_SCRIPTABLE QDBusObjectPath getComponent(const QString& component) {
        return QDBusObjectPath("/component/" + component);
    }
};
