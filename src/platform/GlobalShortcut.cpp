#include "GlobalShortcut.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>

namespace {
const QString servicePath = QStringLiteral("/kglobalaccel");
const QString serviceInterface = QStringLiteral("org.kde.KGlobalAccel");
// The service's flags for setShortcut: keep the user's saved keys over the ones given (autoloading is
// on unless NoAutoloading), make them present, and the default ones.
constexpr uint setPresent = 2;
constexpr uint isDefault = 8;

QList<int> keyCodes(const QKeySequence& keys) {
    QList<int> codes;
    for (int i = 0; i < keys.count(); ++i)
        codes.append(keys[i].toCombined());
    return codes;
}
} // namespace

const QString GlobalShortcut::serviceName = QStringLiteral("org.kde.kglobalaccel");
QStringList GlobalShortcut::actionId() {
    // The first two name the action for the service; the others are what System Settings shows.
    return {QStringLiteral("tidewell"), QStringLiteral("show-panel"), QStringLiteral("Tidewell"),
            tr("Open the Panel")};
}
const QKeySequence GlobalShortcut::defaultKeys(Qt::META | Qt::ALT | Qt::Key_O);

GlobalShortcut::GlobalShortcut(QDBusConnection bus, QObject* parent)
    : QObject(parent), bus_(std::move(bus)),
      watcher_(new QDBusServiceWatcher(serviceName, bus_, QDBusServiceWatcher::WatchForOwnerChange, this)) {
    qDBusRegisterMetaType<QList<int>>();
    // A new owner has none of the earlier one's registrations: the action is registered again.
    connect(watcher_, &QDBusServiceWatcher::serviceOwnerChanged, this,
            [this](const QString&, const QString&, const QString& newOwner) {
                if (newOwner.isEmpty())
                    setKeys(std::nullopt);
                else
                    bind();
            });
    if (bus_.isConnected() && bus_.interface() && bus_.interface()->isServiceRegistered(serviceName)) bind();
}

void GlobalShortcut::bind() {
    auto call = [this](const QString& method, const QVariantList& arguments) {
        QDBusMessage message =
            QDBusMessage::createMethodCall(serviceName, servicePath, serviceInterface, method);
        message.setArguments(arguments);
        // Gone between the look and the call: it is not started for this.
        message.setAutoStartService(false);
        return bus_.asyncCall(message, 5000);
    };
    // The calls are queued on one connection, so the service sees them in this order.
    call(QStringLiteral("doRegister"), {actionId()});
    call(QStringLiteral("setShortcut"), {actionId(), QVariant::fromValue(keyCodes(defaultKeys)), isDefault});
    auto* keys = new QDBusPendingCallWatcher(
        call(QStringLiteral("setShortcut"),
             {actionId(), QVariant::fromValue(keyCodes(defaultKeys)), setPresent}),
        this);
    connect(keys, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* watcher) {
        watcher->deleteLater();
        const QDBusPendingReply<QList<int>> reply = *watcher;
        if (reply.isError()) return; // the service went meanwhile, and the watcher says so
        // The first key of a list of alternatives, 0 for none: the service answers [0] when it gave none.
        const int given = reply.value().value(0);
        setKeys(given ? QKeySequence(given) : QKeySequence());
    });
    auto* component =
        new QDBusPendingCallWatcher(call(QStringLiteral("getComponent"), {actionId().first()}), this);
    connect(component, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* watcher) {
        watcher->deleteLater();
        const QDBusPendingReply<QDBusObjectPath> reply = *watcher;
        if (!reply.isValid()) return;
        // Only the service may say a key was pressed. (A second connect of the same pair adds nothing.)
        bus_.connect(serviceName, reply.value().path(), QStringLiteral("org.kde.kglobalaccel.Component"),
                     QStringLiteral("globalShortcutPressed"), this,
                     SLOT(onPressed(QString, QString, qlonglong)));
    });
}

void GlobalShortcut::setKeys(std::optional<QKeySequence> keys) {
    if (keys == keys_) return;
    keys_ = std::move(keys);
    emit keysChanged();
}

void GlobalShortcut::onPressed(const QString& component, const QString& action, qlonglong) {
    if (component == actionId()[0] && action == actionId()[1]) emit pressed();
}
