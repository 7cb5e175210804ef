/*
 * Offers one tray item and its menu on the session bus and follows whether a tray host shows it.
 * The constructor exports both and takes a bus name; registering that name with the watcher, then
 * asking for a host, are asynchronous steps whose answers end in setShown. Icon and tooltip are
 * kept as values ready to send, which the adaptor reads when a host asks for its properties.
 */
#include "StatusNotifierItem.h"

#include "DBusMenu.h"

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QMenu>
#include <QtEndian>

namespace {
const QString watcherPath = QStringLiteral("/StatusNotifierWatcher");
const QString watcherInterface = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString itemPath = QStringLiteral("/StatusNotifierItem");
const QString menuPath = QStringLiteral("/MenuBar");
} // namespace

const QString StatusNotifierItem::watcherService = QStringLiteral("org.kde.StatusNotifierWatcher");

// The order of the fields is the wire format (iiay), so this writer, the reader below and the
// signature must change together.
QDBusArgument& operator<<(QDBusArgument& argument, const SNIPixmap& pixmap) {
    argument.beginStructure();
    argument << pixmap.width << pixmap.height << pixmap.data;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, SNIPixmap& pixmap) {
    argument.beginStructure();
    argument >> pixmap.width >> pixmap.height >> pixmap.data;
    argument.endStructure();
    return argument;
}

QDBusArgument& operator<<(QDBusArgument& argument, const SNIToolTip& tip) {
    argument.beginStructure();
    argument << tip.iconName << tip.pixmaps << tip.title << tip.text;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, SNIToolTip& tip) {
    argument.beginStructure();
    argument >> tip.iconName >> tip.pixmaps >> tip.title >> tip.text;
    argument.endStructure();
    return argument;
}

StatusNotifierItemAdaptor::StatusNotifierItemAdaptor(StatusNotifierItem* item)
    : QDBusAbstractAdaptor(item), item_(item) {
    // Relaying matches signals by name, and newIcon and NewIcon differ in case, so the two are
    // connected by hand.
    setAutoRelaySignals(false);
    connect(item, &StatusNotifierItem::newIcon, this, &StatusNotifierItemAdaptor::NewIcon);
    connect(item, &StatusNotifierItem::newToolTip, this, &StatusNotifierItemAdaptor::NewToolTip);
}

void StatusNotifierItemAdaptor::Activate(int x, int y) {
    emit item_->activated(QPoint(x, y));
}

// A secondary click is passed on exactly like a main one; listeners of activated cannot tell them
// apart.
void StatusNotifierItemAdaptor::SecondaryActivate(int x, int y) {
    emit item_->activated(QPoint(x, y));
}

void StatusNotifierItemAdaptor::ContextMenu(int x, int y) {
    // For a host that leaves the menu to the item instead of reading it over dbusmenu.
    if (QMenu* menu = item_->menu()) menu->popup(QPoint(x, y));
}

// Accepted and ignored, so a host that sends scrolling gets a normal reply instead of an
// unknown-method error.
void StatusNotifierItemAdaptor::Scroll(int, const QString&) {}

// The name carries the process id: process 4711 asks for org.kde.StatusNotifierItem-4711-1. The
// final 1 is fixed, so a second item in the same process would ask for the same name.
StatusNotifierItem::StatusNotifierItem(QMenu* menu, QDBusConnection bus, QObject* parent)
    : QObject(parent), bus_(std::move(bus)), menu_(menu),
      serviceName_(
          QStringLiteral("org.kde.StatusNotifierItem-%1-1").arg(QCoreApplication::applicationPid())) {
    static const bool registered = [] {
        qDBusRegisterMetaType<SNIPixmap>();
        qDBusRegisterMetaType<QList<SNIPixmap>>();
        qDBusRegisterMetaType<SNIToolTip>();
        return true;
    }();
    Q_UNUSED(registered);
    // registerObject exports an object's adaptors by default, so the item itself needs no export
    // flags. As a child, the adaptor is deleted with the item.
    new StatusNotifierItemAdaptor(this);
    bus_.registerObject(itemPath, this);
    // The menu has its own path, so its interface sits on a separate object rather than on the
    // item.
    auto* menuHolder = new QObject(this);
    new DBusMenu(menuHolder, menu);
    bus_.registerObject(menuPath, menuHolder);
    // Taken after both objects are in place, so whoever finds the name finds them too.
    bus_.registerService(serviceName_);

    // The watcher (the tray host's side) may come after the program, go with a panel restart and come
    // back: each time it comes, the item registers again.
    watcher_ = new QDBusServiceWatcher(watcherService, bus_, QDBusServiceWatcher::WatchForOwnerChange, this);
    // An empty new owner means the watcher has left; a direct handover to another watcher brings a
    // non-empty one and registers again.
    connect(watcher_, &QDBusServiceWatcher::serviceOwnerChanged, this,
            [this](const QString&, const QString&, const QString& newOwner) {
                if (newOwner.isEmpty())
                    setShown(false);
                else
                    registerWithWatcher();
            });
    // Hosts can come and go while the watcher stays, so either signal asks for the current state
    // afresh.
    for (const char* signal : {"StatusNotifierHostRegistered", "StatusNotifierHostUnregistered"})
        bus_.connect(watcherService, watcherPath, watcherInterface, QString::fromLatin1(signal), this,
                     SLOT(askForHost()));
    // The service watcher reports only changes, so a watcher already running is handled here. Its
    // answer arrives through the event loop, after the constructor has returned.
    if (watcherRunning(bus_)) registerWithWatcher();
}

bool StatusNotifierItem::watcherRunning(const QDBusConnection& bus) {
    return bus.interface() && bus.interface()->isServiceRegistered(watcherService);
}

// The name goes first, so it never points at objects already withdrawn.
StatusNotifierItem::~StatusNotifierItem() {
    bus_.unregisterService(serviceName_);
    bus_.unregisterObject(itemPath);
    bus_.unregisterObject(menuPath);
}

void StatusNotifierItem::registerWithWatcher() {
    QDBusMessage call = QDBusMessage::createMethodCall(watcherService, watcherPath, watcherInterface,
                                                       QStringLiteral("RegisterStatusNotifierItem"));
    call << serviceName_;
    auto* pending = new QDBusPendingCallWatcher(bus_.asyncCall(call), this);
    connect(pending, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        if (w->isError()) {
            setShown(false);
            return;
        }
        // An accepted registration does not yet mean the item is visible; the host query decides
        // that.
        askForHost();
    });
}

void StatusNotifierItem::askForHost() {
    // A watcher can run with no host to show its items.
    QDBusMessage get = QDBusMessage::createMethodCall(watcherService, watcherPath,
                                                      QStringLiteral("org.freedesktop.DBus.Properties"),
                                                      QStringLiteral("Get"));
    get << watcherInterface << QStringLiteral("IsStatusNotifierHostRegistered");
    auto* pending = new QDBusPendingCallWatcher(bus_.asyncCall(get), this);
    connect(pending, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        const QDBusPendingReply<QDBusVariant> reply = *w;
        // A watcher that cannot say has no host to count on: the window stays, rather than nothing.
        setShown(!reply.isError() && reply.value().variant().toBool());
    });
}

// Repeated answers with the same value emit nothing, and shown_ is set first so a listener calling
// isShown sees the new state.
void StatusNotifierItem::setShown(bool shown) {
    if (shown == shown_) return;
    shown_ = shown;
    emit shownChanged(shown);
}

// An icon that lists no sizes leaves pixmaps_ empty, and newIcon is still emitted.
void StatusNotifierItem::setIcon(const QIcon& icon) {
    pixmaps_.clear();
    for (const QSize& size : icon.availableSizes()) {
        const QImage image = icon.pixmap(size, 1.0).toImage().convertToFormat(QImage::Format_ARGB32);
        SNIPixmap pixmap{image.width(), image.height(), {}};
        // Four bytes a pixel: a 22 by 22 picture takes 1936.
        pixmap.data.resize(qsizetype(image.width()) * image.height() * 4);
        auto* out = reinterpret_cast<quint32*>(pixmap.data.data());
        for (int y = 0; y < image.height(); ++y) {
            const auto* line = reinterpret_cast<const quint32*>(image.constScanLine(y));
            for (int x = 0; x < image.width(); ++x)
                *out++ = qToBigEndian(line[x]);
        }
        pixmaps_.append(pixmap);
    }
    emit newIcon();
}

void StatusNotifierItem::setToolTip(const QString& title, const QString& text) {
    toolTip_.title = title;
    toolTip_.text = text;
    emit newToolTip();
}
