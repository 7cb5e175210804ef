/*
 * Sends notification requests to the desktop's notification server over D-Bus and passes button
 * presses back to the delegate. `deliver` sends without waiting; the reply brings the server's id,
 * which is stored under the request identifier, for later replacement, and with the user info, for
 * later actions. The server's signals then use that id: an action looks up the user info, and a
 * closing removes both records. Categories have to be set before a request that uses them is
 * delivered, or it gets no buttons.
 */
#include "DesktopNotifier.h"

#include "DesktopEntries.h"
#include "SymbolImages.h"

#include <QCoreApplication>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QSaveFile>
#include <QStandardPaths>
#include <QSvgRenderer>
#include <QUrl>

namespace {
const QString service = QStringLiteral("org.freedesktop.Notifications");
const QString path = QStringLiteral("/org/freedesktop/Notifications");
const QString interface = QStringLiteral("org.freedesktop.Notifications");
} // namespace

QString notificationIcon() {
    const QString name = QStringLiteral("tidewell");
    for (const QString& data : dataFolders()) {
        // Looks in each size folder, for example `48x48/apps/tidewell.png` or
        // `scalable/apps/tidewell.svg`. One hit is enough, as the server picks the size itself
        // when given a theme name.
        const QDir theme(data + QStringLiteral("/icons/hicolor"));
        for (const QString& size : theme.entryList(QDir::Dirs | QDir::NoDotAndDotDot))
            for (const char* type : {".svg", ".png"})
                if (QFileInfo::exists(theme.filePath(size + QStringLiteral("/apps/") + name + type)))
                    return name;
    }

    loadAppArtwork();
    // This local `path` hides the D-Bus object path of the same name for the rest of the function.
    const QString path = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) +
                         QStringLiteral("/tidewell/notification-icon.png");
    QImage image(128, 128, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has uninitialized pixels, which would show wherever the drawing is transparent.
    image.fill(Qt::transparent);
    QSvgRenderer svg(QStringLiteral(":/app/tidewell.svg"));
    QPainter painter(&image);
    svg.render(&painter);
    painter.end();
    QDir().mkpath(QFileInfo(path).absolutePath());
    // QSaveFile puts the finished file in place only on `commit`, so a server never reads a
    // half-written PNG. If any step fails, including the folder's creation, which shows up as a
    // failed `open`, the theme name is returned after all.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || !image.save(&file, "PNG") || !file.commit()) return name;
    return QUrl::fromLocalFile(path).toString();
}

DesktopNotifier::DesktopNotifier(QDBusConnection bus, QObject* parent)
    : QObject(parent), bus_(std::move(bus)) {
    // Connecting through the well-known name makes the bus deliver only its owner's signals.
    bus_.connect(service, path, interface, QStringLiteral("ActionInvoked"), this,
                 SLOT(actionInvoked(uint, QString)));
    bus_.connect(service, path, interface, QStringLiteral("NotificationClosed"), this,
                 SLOT(notificationClosed(uint, uint)));
    // A server with "body-markup" reads the body as markup, and the body carries process names, which
    // their processes choose: it is escaped for such a server (and, until it has answered, for any).
    auto* capabilities =
        new QDBusPendingCallWatcher(bus_.asyncCall(QDBusMessage::createMethodCall(
                                        service, path, interface, QStringLiteral("GetCapabilities"))),
                                    this);
    connect(capabilities, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        const QDBusPendingReply<QStringList> reply = *w;
        // An error reply leaves `bodyMarkup_` true, so bodies go on being escaped.
        if (!reply.isError()) bodyMarkup_ = reply.value().contains(QStringLiteral("body-markup"));
    });
}

DesktopNotifier& DesktopNotifier::shared() {
    // The application object owns the notifier, so the first call has to come after that object is
    // created, and the reference must not be used once it is destroyed.
    static DesktopNotifier* notifier =
        new DesktopNotifier(QDBusConnection::sessionBus(), QCoreApplication::instance());
    return *notifier;
}

void DesktopNotifier::setCategories(const QList<NotificationCategory>& categories) {
    // Each call replaces the whole set; categories from an earlier call are forgotten.
    categories_.clear();
    for (const auto& category : categories)
        categories_.insert(category.identifier, category.actions);
}

void DesktopNotifier::setDelegate(NotificationResponder* responder) {
    // Not owned: the QPointer turns null when the responder is destroyed, and `actionInvoked` then
    // does nothing.
    delegate_ = responder;
}

void DesktopNotifier::deliver(const NotificationRequest& request) {
    // A flat list of pairs, key then label: two actions make four strings. An unknown category
    // gives an empty list.
    QStringList actions;
    if (request.category)
        for (const auto& action : categories_.value(*request.category))
            actions << action.identifier << action.title;

    QDBusMessage call = QDBusMessage::createMethodCall(service, path, interface, QStringLiteral("Notify"));
    // The C++ types matter, since D-Bus arguments are sent with the type they have here: the
    // replaced id must be unsigned, the timeout a signed 32-bit number. Id 0 asks for a new
    // notification, and -1 leaves the display time to the server.
    call << QStringLiteral("Tidewell") << idByIdentifier_.value(request.identifier, 0u) << icon_
         << request.title << (bodyMarkup_ ? request.body.toHtmlEscaped() : request.body) << actions
         << QVariantMap{{"desktop-entry", QStringLiteral("tidewell")}} << qint32(-1);

    // Problems of delivery are not looked at; a reply only tells which id the notification got.
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, identifier = request.identifier, userInfo = request.userInfo](QDBusPendingCallWatcher* w) {
                w->deleteLater();
                const QDBusPendingReply<uint> reply = *w;
                if (reply.isError()) return;
                const uint id = reply.value();
                idByIdentifier_.insert(identifier, id);
                userInfoById_.insert(id, userInfo);
                emit delivered(identifier, id);
            });
}

void DesktopNotifier::actionInvoked(uint notificationId, const QString& actionKey) {
    const auto it = userInfoById_.constFind(notificationId);
    // Ids without a record, such as those of other programs' notifications or ones already closed,
    // are ignored.
    if (it == userInfoById_.cend() || !delegate_) return;
    (void)delegate_->didReceive(actionKey, *it);
}

void DesktopNotifier::notificationClosed(uint notificationId, uint) {
    userInfoById_.remove(notificationId);
    // Searched by value, as the table is keyed by identifier. If an identifier has moved from id
    // 17 to 18, the closing of 17 leaves it alone; after 18 closes, its next request is sent with
    // 0.
    idByIdentifier_.removeIf([&](const auto& entry) { return entry.value() == notificationId; });
}
