#pragma once

#include <QDBusAbstractAdaptor>
#include <QDBusArgument>
#include <QDBusVariant>
#include <QHash>
#include <QPointer>
#include <QVariantMap>

class QAction;
class QMenu;

// One entry of a menu layout as com.canonical.dbusmenu sends it: (ia{sv}av), children as variants.
struct DBusMenuLayoutItem {
    int id = 0;
    QVariantMap properties;
    QList<DBusMenuLayoutItem> children;
};

// An item's properties alone: (ia{sv}).
struct DBusMenuItem {
    int id = 0;
    QVariantMap properties;
};

// One event of a group the host sends at once: (isvu).
struct DBusMenuEvent {
    int id = 0;
    QString eventId;
    QDBusVariant data;
    uint timestamp = 0;
};

QDBusArgument& operator<<(QDBusArgument& argument, const DBusMenuLayoutItem& item);
const QDBusArgument& operator>>(const QDBusArgument& argument, DBusMenuLayoutItem& item);
QDBusArgument& operator<<(QDBusArgument& argument, const DBusMenuItem& item);
const QDBusArgument& operator>>(const QDBusArgument& argument, DBusMenuItem& item);
QDBusArgument& operator<<(QDBusArgument& argument, const DBusMenuEvent& event);
const QDBusArgument& operator>>(const QDBusArgument& argument, DBusMenuEvent& event);

Q_DECLARE_METATYPE(DBusMenuLayoutItem)
Q_DECLARE_METATYPE(DBusMenuItem)
Q_DECLARE_METATYPE(DBusMenuEvent)

// Puts a QMenu on the session bus as com.canonical.dbusmenu, the protocol StatusNotifierItem hosts use
// to show an item's right-click menu: the actions with their titles, check marks, enabled states and
// submenus, and a click from the host triggers the action. A host asking before it shows the menu makes
// the menu emit aboutToShow, so a menu that rebuilds itself then is current.
class DBusMenu : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "com.canonical.dbusmenu")
    Q_PROPERTY(uint Version READ version)
    Q_PROPERTY(QString TextDirection READ textDirection)
    Q_PROPERTY(QString Status READ status)
    Q_PROPERTY(QStringList IconThemePath READ iconThemePath)

public:
    // `holder` is the object registered at the menu's path; `menu` outlives it or is watched.
    DBusMenu(QObject* holder, QMenu* menu);
    static void registerTypes();

    uint version() const { return 3; }
    QString textDirection() const { return QStringLiteral("ltr"); }
    QString status() const { return QStringLiteral("normal"); }
    QStringList iconThemePath() const { return {}; }

    // The layout below `parentId` as the host would get it (for tests and the slot alike).
    DBusMenuLayoutItem layout(int parentId, int depth);

public slots:
    uint GetLayout(int parentId, int recursionDepth, const QStringList& propertyNames,
                   DBusMenuLayoutItem& layout);
    QList<DBusMenuItem> GetGroupProperties(const QList<int>& ids, const QStringList& propertyNames);
    QDBusVariant GetProperty(int id, const QString& name);
    void Event(int id, const QString& eventId, const QDBusVariant& data, uint timestamp);
    bool AboutToShow(int id);
    // The group forms some hosts use instead (Xfce's panel among them): the ids that were not found
    // come back as errors, the rest are handled as one by one.
    QList<int> EventGroup(const QList<DBusMenuEvent>& events);
    QList<int> AboutToShowGroup(const QList<int>& ids, QList<int>& idErrors);

signals:
    void LayoutUpdated(uint revision, int parent);
    void ItemsPropertiesUpdated(const QList<DBusMenuItem>& updated, const QList<DBusMenuItem>& removed);
    void ItemActivationRequested(int id, uint timestamp);

private:
    int idOf(QAction* action, int parentId, int position);
    QVariantMap properties(QAction* action) const;
    // The action an id names, found again when the menu rebuilt itself since its layout was read.
    QAction* actionOf(int id);
    QMenu* menuOf(int id);
    void changed();

    QPointer<QMenu> menu_;
    QHash<QAction*, int> ids_;
    QHash<int, QPointer<QAction>> actions_;
    QHash<QString, int> idsByKey_; // an entry's id, by its parent's id and its text
    int nextId_ = 1;
    uint revision_ = 1;
};
