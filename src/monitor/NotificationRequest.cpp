/*
 * Hands a notification's answer on to the handler.
 */
#include "NotificationRequest.h"

NotificationResponder::NotificationResponder(Handle handle, QObject* parent)
    : QObject(parent), handle_(std::move(handle)) {}

QCoro::Task<> NotificationResponder::didReceive(QString actionIdentifier, QVariantMap userInfo) {
    const QVariant portID = userInfo.value(QStringLiteral("portID"));
    // Kill-failure notices carry empty user info, so an answer to one ends here.
    if (portID.typeId() != QMetaType::QString) co_return;
    co_await handle_(std::move(actionIdentifier), portID.toString());
}
