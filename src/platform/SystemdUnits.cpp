/*
 * Stops systemd units and maps listening ports to the active socket units behind them, all through
 * asynchronous D-Bus calls. stop() picks the manager's bus and runs stopOne() once, or twice for a
 * socket unit; stopOne() asks for the stop and then waits until a JobWatcher has recorded how that
 * job ended. listeningSocketUnits() has addSocketUnits() fill one shared result from the system
 * manager first and the user's manager second, with listenedPort() turning each Listen entry into
 * a key.
 */
#include "SystemdUnits.h"

#include <QCoreApplication>
#include <QCoroDBusPendingCall>
#include <QCoroSignal>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QElapsedTimer>
#include <unistd.h>

namespace {
const QString service = QStringLiteral("org.freedesktop.systemd1");
const QString managerPath = QStringLiteral("/org/freedesktop/systemd1");
const QString managerInterface = QStringLiteral("org.freedesktop.systemd1.Manager");

// Gives the free functions here a tr() with the translation context "SystemdUnits".
struct Tr {
    Q_DECLARE_TR_FUNCTIONS(SystemdUnits)
};

QDBusConnection busOf(const UnitManager& manager) {
    return manager.user ? QDBusConnection::sessionBus() : QDBusConnection::systemBus();
}

QDBusMessage managerCall(const QString& method, const QVariantList& arguments) {
    QDBusMessage call = QDBusMessage::createMethodCall(service, managerPath, managerInterface, method);
    call.setArguments(arguments);
    return call;
}

// Hears the manager's JobRemoved signals, from its unique name alone: which job ended, and how.
class JobWatcher : public QObject, protected QDBusContext {
    Q_OBJECT
public:
    // The manager's unique bus name, set before the signal is connected; a signal from another
    // sender is dropped.
    QString manager;
    // Results of all the manager's jobs are kept, not just ours: a job may end before the StopUnit
    // reply has told us its path.
    QHash<QString, QString> results; // job path to its result
public slots:
    void jobRemoved(uint, const QDBusObjectPath& job, const QString&, const QString& result) {
        if (message().service() != manager) return;
        results.insert(job.path(), result);
        emit removed();
    }
signals:
    void removed();
};

QString resultText(const QString& unit, const QString& result) {
    if (result == u"timeout") return Tr::tr("%1 did not stop in time").arg(unit);
    if (result == u"canceled") return Tr::tr("Stopping %1 was cancelled").arg(unit);
    if (result == u"dependency") return Tr::tr("%1 could not stop: a unit it depends on failed").arg(unit);
    // Other results are shown as systemd words them, so "failed" gives "x.service could not stop
    // (failed)".
    return Tr::tr("%1 could not stop (%2)").arg(unit, result);
}

// Parameters are taken by value because the coroutine outlives the call expression and a reference
// could dangle across a co_await. `name` goes to systemd, `shown` into messages; with
// `mayBeMissing` an unknown unit counts as stopped.
QCoro::Task<std::expected<void, QString>> stopOne(QDBusConnection bus, QString name, QString shown,
                                                  std::chrono::milliseconds bound, bool mayBeMissing) {
    // The job's end is taken from the manager alone: a signal's sender must be the name's owner.
    QDBusMessage ownerCall = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetNameOwner"));
    ownerCall.setArguments({service});
    auto asking = bus.asyncCall(ownerCall, 5000);
    const QDBusMessage owner = co_await asking;
    if (owner.type() != QDBusMessage::ReplyMessage || owner.arguments().isEmpty())
        co_return std::unexpected(Tr::tr("systemd cannot be reached to stop %1").arg(shown));
    // Lives in the coroutine's frame, so each way out destroys it and ends the signal connection
    // with it.
    JobWatcher watcher;
    watcher.manager = owner.arguments()[0].toString();
    // The slot's signature is matched by type names, known only once registered.
    qRegisterMetaType<QDBusObjectPath>();
    // Connected and subscribed before StopUnit is sent; otherwise the signal of a job that ends
    // quickly could be missed and the wait would run to its limit. The empty service name accepts
    // any sender, which is why the slot compares it with the owner found above.
    bus.connect(QString(), managerPath, managerInterface, QStringLiteral("JobRemoved"), &watcher,
                SLOT(jobRemoved(uint, QDBusObjectPath, QString, QString)));
    // The manager sends its job signals only to clients that asked.
    auto subscribing = bus.asyncCall(managerCall(QStringLiteral("Subscribe"), {}));
    co_await subscribing;

    QDBusMessage call = managerCall(QStringLiteral("StopUnit"), {name, QStringLiteral("replace")});
    // The system manager asks polkit, which may ask the desktop's agent for a password: the call waits
    // for the person, as long as the whole stop may take.
    call.setInteractiveAuthorizationAllowed(true);
    // Started before the call, so time spent on a password prompt counts: with a bound of 120 s
    // and a reply after 30 s, 90 s remain for the job.
    QElapsedTimer clock;
    clock.start();
    auto stopping = bus.asyncCall(call, int(bound.count()));
    const QDBusMessage reply = co_await stopping;
    if (reply.type() == QDBusMessage::ErrorMessage) {
        if (mayBeMissing && reply.errorName() == u"org.freedesktop.systemd1.NoSuchUnit") co_return {};
        // This error also arises when the call's own time limit passes, hence the same message as
        // for a job that runs too long.
        if (reply.errorName() == u"org.freedesktop.DBus.Error.NoReply")
            co_return std::unexpected(Tr::tr("%1 did not stop in time").arg(shown));
        co_return std::unexpected(Tr::tr("systemd refused to stop %1: %2").arg(shown, reply.errorMessage()));
    }
    const QString job = reply.arguments().value(0).value<QDBusObjectPath>().path();
    // The signal fires for other units' jobs too, so each wake-up looks for our job again and
    // waits only for the time left. If the result is already there, the loop does not wait at all.
    while (!watcher.results.contains(job)) {
        const auto left = bound - std::chrono::milliseconds(clock.elapsed());
        if (left <= std::chrono::milliseconds(0))
            co_return std::unexpected(Tr::tr("%1 did not stop in time").arg(shown));
        co_await qCoro(&watcher, &JobWatcher::removed, left);
    }
    const QString result = watcher.results.value(job);
    if (result != u"done") co_return std::unexpected(resultText(shown, result));
    co_return {};
}

// The entries of a(ss), a(ssssssouso) and the like, read field by field.
QList<QStringList> unitRows(const QDBusArgument& argument) {
    QList<QStringList> rows;
    argument.beginArray();
    while (!argument.atEnd()) {
        QString id, description, load, active, sub, following, jobType;
        QDBusObjectPath path, jobPath;
        uint jobId = 0;
        argument.beginStructure();
        // All ten fields must be read in this order and with these types, even the unused ones, to
        // match the ssssssouso structure.
        argument >> id >> description >> load >> active >> sub >> following >> path >> jobId >> jobType >>
            jobPath;
        argument.endStructure();
        // Callers address the row by position: 0 is the unit's name, 1 its active state, 2 its
        // object path.
        rows.append({id, active, path.path()});
    }
    argument.endArray();
    return rows;
}

// Adds to `units`, which must stay alive until the task ends. An unconnected bus or a failed
// listing adds nothing and reports no error, so the other manager's units still count.
QCoro::Task<> addSocketUnits(QDBusConnection bus, UnitManager manager, SocketUnits* units) {
    if (!bus.isConnected()) co_return;
    auto listing =
        bus.asyncCall(managerCall(QStringLiteral("ListUnitsByPatterns"),
                                  {QStringList{QStringLiteral("active")}, QStringList{"*.socket"}}),
                      5000);
    const QDBusMessage reply = co_await listing;
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) co_return;
    for (const QStringList& row : unitRows(reply.arguments()[0].value<QDBusArgument>())) {
        QDBusMessage get = QDBusMessage::createMethodCall(
            service, row[2], QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
        get.setArguments({QStringLiteral("org.freedesktop.systemd1.Socket"), QStringLiteral("Listen")});
        auto getting = bus.asyncCall(get, 5000);
        const QDBusMessage listen = co_await getting;
        // One unit that gives no answer, for example because it went away after the listing, does
        // not spoil the rest.
        if (listen.type() != QDBusMessage::ReplyMessage || listen.arguments().isEmpty()) continue;
        // The property arrives wrapped in a variant, hence the two steps of unpacking. It has to
        // be const: that selects the reading overloads of beginArray() and beginStructure(), not
        // the writing ones.
        const QDBusArgument entries =
            listen.arguments()[0].value<QDBusVariant>().variant().value<QDBusArgument>();
        entries.beginArray();
        while (!entries.atEnd()) {
            QString type, address;
            entries.beginStructure();
            entries >> type >> address;
            entries.endStructure();
            if (const auto port = SystemdUnits::listenedPort(type, address))
                units->insert(*port, SystemdUnit{row[0], manager});
        }
        entries.endArray();
    }
}
} // namespace

namespace SystemdUnits {
std::optional<std::pair<quint16, bool>> listenedPort(const QString& type, const QString& address) {
    const bool udp = type == u"Datagram";
    if (!udp && type != u"Stream" && type != u"SequentialPacket") return std::nullopt;
    if (address.startsWith(u'/') || address.startsWith(u'@')) return std::nullopt; // a unix socket
    // The last colon counts, because IPv6 addresses hold others: "[::]:53" gives 53. Without a
    // colon the index is -1 and the whole text is read, so a bare "8080" works as well.
    const qsizetype colon = address.lastIndexOf(u':');
    bool ok = false;
    const uint port = QStringView(address).sliced(colon + 1).toUInt(&ok);
    // Zero, text that is no number and values such as 70000 are rejected before the cast to 16
    // bits could wrap them.
    if (!ok || port == 0 || port > 65535) return std::nullopt;
    return std::pair{quint16(port), udp};
}

QCoro::Task<std::expected<void, QString>> stop(SystemdUnit unit, std::chrono::seconds bound) {
    const QDBusConnection bus = busOf(unit.manager);
    const QString shown = unit.displayName();
    if (!bus.isConnected())
        co_return std::unexpected(Tr::tr("systemd cannot be reached to stop %1").arg(shown));
    const std::chrono::milliseconds limit = bound;
    auto stopping = stopOne(bus, unit.name, shown, limit, false);
    auto stopped = co_await stopping;
    // If the socket could not be stopped, its service is left alone and the socket's error is
    // returned.
    if (!stopped || !unit.isSocket()) co_return stopped;
    // The socket no longer starts the service; the service that it started still listens.
    QString serviceName = unit.name;
    // Cuts the seven characters of ".socket": "cups.socket" becomes "cups", then "cups.service".
    serviceName.chop(7);
    // The service gets the full limit again, so both stops together can take about twice `bound`.
    // A service that does not exist is no failure here.
    auto service = stopOne(bus, serviceName + QStringLiteral(".service"), shown, limit, true);
    co_return co_await service;
}

QCoro::Task<SocketUnits> listeningSocketUnits() {
    SocketUnits units;
    // The pointer to the local `units` stays valid because both tasks are awaited before it is
    // returned.
    auto system = addSocketUnits(QDBusConnection::systemBus(), UnitManager{}, &units);
    co_await system;
    auto user = addSocketUnits(QDBusConnection::sessionBus(), UnitManager{true, ::geteuid()}, &units);
    co_await user;
    co_return units;
}
} // namespace SystemdUnits

#include "SystemdUnits.moc"
