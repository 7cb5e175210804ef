#include "SingleInstance.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>

const QString SingleInstance::serviceName = QStringLiteral("org.tidewell.Tidewell");
const QString SingleInstance::objectPath = QStringLiteral("/org/tidewell/Tidewell");

SingleInstance::SingleInstance(QDBusConnection bus, QObject* parent)
    : QObject(parent), bus_(std::move(bus)) {}

SingleInstance::~SingleInstance() {
    if (!owned_) return;
    bus_.unregisterObject(objectPath);
    bus_.unregisterService(serviceName);
}

SingleInstance::Claim SingleInstance::claim() {
    if (!bus_.isConnected() || !bus_.interface()) return Claim::noBus;
    // The object is in place before the name is taken: a second copy may call it the moment it is ours.
    if (!bus_.registerObject(objectPath, this, QDBusConnection::ExportScriptableSlots)) {
        error_ = QStringLiteral("%1 could not be offered on the session bus").arg(objectPath);
        return Claim::noBus;
    }
    const auto reply =
        bus_.interface()->registerService(serviceName, QDBusConnectionInterface::DontQueueService,
                                          QDBusConnectionInterface::DontAllowReplacement);
    if (reply.isValid() && reply.value() == QDBusConnectionInterface::ServiceRegistered) {
        owned_ = true;
        return Claim::first;
    }
    bus_.unregisterObject(objectPath);
    if (!reply.isValid()) {
        error_ = reply.error().message();
        return Claim::noBus;
    }

    QDBusMessage activate = QDBusMessage::createMethodCall(
        serviceName, objectPath, QStringLiteral("org.freedesktop.Application"), QStringLiteral("Activate"));
    activate << QVariantMap();
    // A copy that does not answer in five seconds is stuck; a second one beside it would only add a
    // second tray item.
    const QDBusMessage answer = bus_.call(activate, QDBus::Block, 5000);
    if (answer.type() == QDBusMessage::ReplyMessage) return Claim::handedOver;
    error_ = answer.errorMessage();
    return Claim::noAnswer;
}

void SingleInstance::Activate(const QVariantMap&) {
    emit activated();
}
