/*
 * Puts a QMenu on D-Bus in the dbusmenu form, so that a host outside the program can draw it and
 * send back clicks. The host reads the tree through `GetLayout`, which walks the menu and gives
 * its actions numeric ids; later calls name entries by those ids, with 0 for the root. The maps
 * between ids and actions are shared by these calls and outlive a rebuild of the menu. An opening
 * makes the menu emit `aboutToShow`, after which a raised revision tells the host to read the
 * layout again.
 */
#include "DBusMenu.h"

#include <QAction>
#include <QDBusMetaType>
#include <QMenu>

namespace {
// dbusmenu's form of a shortcut: one list per key combination, the modifiers by its names, then the key.
QList<QStringList> shortcutOf(const QKeySequence& keys) {
    // The order of this table is the order of the modifiers in the result: Ctrl+Shift+S gives
    // "Control", "Shift", "S".
    static const std::pair<Qt::KeyboardModifier, const char*> names[] = {
        {Qt::MetaModifier, "Super"}, {Qt::ControlModifier, "Control"}, {Qt::AltModifier, "Alt"},
        {Qt::ShiftModifier, "Shift"}};
    QList<QStringList> combinations;
    for (int i = 0; i < keys.count(); ++i) {
        QStringList combination;
        for (const auto& [modifier, name] : names)
            if (keys[i].keyboardModifiers() & modifier) combination << QString::fromLatin1(name);
        // The key goes alone, since its modifiers are already in the list, and as portable text,
        // so the user's language does not change its name.
        combination << QKeySequence(keys[i].key()).toString(QKeySequence::PortableText);
        combinations << combination;
    }
    return combinations;
}
} // namespace

// The order of the fields is the wire format: the reading operator below must take them in the
// same order. Children travel as variants, because a D-Bus signature cannot describe a structure
// that contains itself.
QDBusArgument& operator<<(QDBusArgument& argument, const DBusMenuLayoutItem& item) {
    argument.beginStructure();
    argument << item.id << item.properties;
    // The element type is named up front so that an entry without children still writes a
    // correctly typed empty array.
    argument.beginArray(qMetaTypeId<QDBusVariant>());
    for (const DBusMenuLayoutItem& child : item.children)
        argument << QDBusVariant(QVariant::fromValue(child));
    argument.endArray();
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, DBusMenuLayoutItem& item) {
    argument.beginStructure();
    argument >> item.id >> item.properties;
    argument.beginArray();
    item.children.clear();
    while (!argument.atEnd()) {
        QDBusVariant child;
        argument >> child;
        // The variant holds a child still in its wire form; the cast calls this operator again,
        // one level down.
        item.children.append(qdbus_cast<DBusMenuLayoutItem>(child.variant()));
    }
    argument.endArray();
    argument.endStructure();
    return argument;
}

QDBusArgument& operator<<(QDBusArgument& argument, const DBusMenuItem& item) {
    argument.beginStructure();
    argument << item.id << item.properties;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, DBusMenuItem& item) {
    argument.beginStructure();
    argument >> item.id >> item.properties;
    argument.endStructure();
    return argument;
}

QDBusArgument& operator<<(QDBusArgument& argument, const DBusMenuEvent& event) {
    argument.beginStructure();
    argument << event.id << event.eventId << event.data << event.timestamp;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, DBusMenuEvent& event) {
    argument.beginStructure();
    argument >> event.id >> event.eventId >> event.data >> event.timestamp;
    argument.endStructure();
    return argument;
}

void DBusMenu::registerTypes() {
    // The initialiser of a function's static runs once, so a second menu registers nothing again.
    static const bool registered = [] {
        qDBusRegisterMetaType<DBusMenuLayoutItem>();
        qDBusRegisterMetaType<DBusMenuItem>();
        qDBusRegisterMetaType<QList<DBusMenuItem>>();
        qDBusRegisterMetaType<DBusMenuEvent>();
        qDBusRegisterMetaType<QList<DBusMenuEvent>>();
        qDBusRegisterMetaType<QList<QStringList>>();
        return true;
    }();
    Q_UNUSED(registered);
}

DBusMenu::DBusMenu(QObject* holder, QMenu* menu) : QDBusAbstractAdaptor(holder), menu_(menu) {
    registerTypes();
    setAutoRelaySignals(false);
    // A menu that rebuilds itself replaces its actions: the host hears that the layout changed.
    connect(menu, &QMenu::aboutToShow, this, &DBusMenu::changed, Qt::QueuedConnection);
}

// Gives an action its id, the same one for as long as the action lives. A "Quit" directly under
// the root has the key "0/Quit"; a separator at position 2 there has "0/#2".
int DBusMenu::idOf(QAction* action, int parentId, int position) {
    if (const auto it = ids_.constFind(action); it != ids_.cend()) return *it;
    // A menu that rebuilds itself as it opens makes new actions for the same entries: each entry keeps
    // its id (by its place under its parent and its text), so a click on the layout the host still
    // shows reaches the entry it meant.
    const QString key = QString::number(parentId) + u'/' +
                        (action->isSeparator() ? QStringLiteral("#%1").arg(position) : action->text());
    int id = idsByKey_.value(key, 0);
    // An id whose action still lives is taken: a second entry with the same text under the same
    // parent gets a number of its own.
    if (id == 0 || actions_.value(id)) {
        id = nextId_++;
        idsByKey_.insert(key, id);
    }
    ids_.insert(action, id);
    actions_.insert(id, action);
    // By the time this runs the action is mostly destroyed, so its pointer serves only as a key
    // and must not be followed.
    connect(action, &QObject::destroyed, this, [this, action, id] {
        ids_.remove(action);
        // Unless a new action of the same entry holds the id by now.
        if (!actions_.value(id)) actions_.remove(id);
    });
    return id;
}

// Only what differs from dbusmenu's defaults is sent: an entry that says nothing of "enabled" or
// "visible" is both.
QVariantMap DBusMenu::properties(QAction* action) const {
    if (action->isSeparator()) return {{QStringLiteral("type"), QStringLiteral("separator")}};
    // dbusmenu marks the mnemonic with "_" where Qt uses "&"; a literal "_" is doubled.
    QString label = action->text();
    // The order matters. Underscores are doubled before "&" turns into new ones, and "&&" is set
    // aside as \x01 so that it is not read as two mnemonics: "A_B && &Quit" ends as "A__B &
    // _Quit".
    label.replace(u'_', QStringLiteral("__"));
    label.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    label.replace(u'&', u'_');
    label.replace(u'\x01', u'&');
    QVariantMap properties{{QStringLiteral("label"), label}};
    if (!action->isEnabled()) properties.insert(QStringLiteral("enabled"), false);
    if (!action->isVisible()) properties.insert(QStringLiteral("visible"), false);
    if (action->isCheckable()) {
        properties.insert(QStringLiteral("toggle-type"), QStringLiteral("checkmark"));
        properties.insert(QStringLiteral("toggle-state"), action->isChecked() ? 1 : 0);
    }
    if (action->menu()) properties.insert(QStringLiteral("children-display"), QStringLiteral("submenu"));
    if (!action->shortcut().isEmpty())
        properties.insert(QStringLiteral("shortcut"), QVariant::fromValue(shortcutOf(action->shortcut())));
    return properties;
}

// Null for the root, which is a menu and not an action, and for an id that even a fresh walk of
// the menu does not bring back.
QAction* DBusMenu::actionOf(int id) {
    if (QAction* action = actions_.value(id)) return action;
    // The menu may have rebuilt itself since the host last read its layout, and a host may click with
    // the id it was shown then: the new actions take their entries' ids now.
    if (id != 0) layout(0, -1);
    return actions_.value(id);
}

QMenu* DBusMenu::menuOf(int id) {
    if (id == 0) return menu_;
    const QAction* action = actionOf(id);
    return action ? action->menu() : nullptr;
}

// Builds the entry and, down to `depth` levels, what is below it: 0 gives the entry alone, 1 adds
// its children, a negative depth the whole tree. The walk also hands out ids, which `actionOf`
// relies on.
DBusMenuLayoutItem DBusMenu::layout(int parentId, int depth) {
    DBusMenuLayoutItem item{parentId, {}, {}};
    if (parentId != 0) {
        if (QAction* action = actions_.value(parentId)) item.properties = properties(action);
    } else {
        item.properties.insert(QStringLiteral("children-display"), QStringLiteral("submenu"));
    }
    // This cannot recurse without end through `actionOf`: children are visited just after `idOf`
    // recorded them, so their lookup succeeds at once.
    QMenu* menu = menuOf(parentId);
    if (!menu || depth == 0) return item;
    const QList<QAction*> actions = menu->actions();
    for (int position = 0; position < actions.size(); ++position) {
        QAction* action = actions[position];
        const int id = idOf(action, parentId, position);
        item.children.append(layout(id, depth < 0 ? -1 : depth - 1));
    }
    return item;
}

// The host's list of wanted property names is ignored and the full set sent. The revision returned
// is the one `LayoutUpdated` last announced.
uint DBusMenu::GetLayout(int parentId, int recursionDepth, const QStringList&, DBusMenuLayoutItem& result) {
    result = layout(parentId, recursionDepth);
    return revision_;
}

QList<DBusMenuItem> DBusMenu::GetGroupProperties(const QList<int>& ids, const QStringList&) {
    QList<DBusMenuItem> items;
    for (const int id : ids)
        if (QAction* action = actionOf(id)) items.append({id, properties(action)});
    return items;
}

QDBusVariant DBusMenu::GetProperty(int id, const QString& name) {
    QAction* action = actionOf(id);
    return QDBusVariant(action ? properties(action).value(name) : QVariant());
}

// Acts on "opened" for the root and on "clicked". The queued trigger belongs to the action, so it
// is dropped if a rebuild deletes the action first.
void DBusMenu::Event(int id, const QString& eventId, const QDBusVariant&, uint) {
    if (eventId == u"opened" && id == 0 && menu_) {
        emit menu_->aboutToShow();
        return;
    }
    if (eventId != u"clicked") return;
    // After the reply: the action may open a dialog or end the program.
    if (QAction* action = actionOf(id))
        QMetaObject::invokeMethod(action, &QAction::trigger, Qt::QueuedConnection);
}

// True for whatever has a menu, without checking whether anything changed, so the host reads the
// layout again.
bool DBusMenu::AboutToShow(int id) {
    QMenu* menu = menuOf(id);
    if (!menu) return false;
    emit menu->aboutToShow();
    return true;
}

QList<int> DBusMenu::EventGroup(const QList<DBusMenuEvent>& events) {
    QList<int> idErrors;
    for (const DBusMenuEvent& event : events) {
        // The root has no action, so it is let through by its id.
        if (event.id != 0 && !actionOf(event.id)) {
            idErrors.append(event.id);
            continue;
        }
        Event(event.id, event.eventId, event.data, event.timestamp);
    }
    return idErrors;
}

// An entry that exists but has no submenu lands in neither list.
QList<int> DBusMenu::AboutToShowGroup(const QList<int>& ids, QList<int>& idErrors) {
    QList<int> updatesNeeded;
    for (const int id : ids) {
        if (id != 0 && !actionOf(id))
            idErrors.append(id);
        else if (AboutToShow(id))
            updatesNeeded.append(id);
    }
    return updatesNeeded;
}

// Raised before it is sent, so the host's next `GetLayout` returns the number announced; parent 0
// means the whole tree.
void DBusMenu::changed() {
    emit LayoutUpdated(++revision_, 0);
}
