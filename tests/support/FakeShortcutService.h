#pragma once

#include <QDBusObjectPath>
#include <QObject>
#include <QStringList>

// Stands in for KDE's shortcut service on the test's private bus, speaking its documented interface:
// it records what was asked, answers with the keys it grants, and says when a key was pressed.
class FakeShortcutService : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.KGlobalAccel")
public:
    QList<QStringList> registered;
    QList<std::pair<QList<int>, uint>> asked; // keys and flags of each setShortcut
    QList<int> granted;                       // what setShortcut answers: the user's keys, or none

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
