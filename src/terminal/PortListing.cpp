/*
 * Turns one pass of a port monitor into text for a person (an aligned table) or a script (JSON).
 * listPorts makes a monitor over throwaway settings, portListing scans with it and picks the
 * format, and both formats take their rows from listedPorts, so they agree on which ports appear
 * and in what order. The scan has to finish before the rows are read, since the formatting
 * functions only look at what the monitor already holds.
 */
#include "PortListing.h"

#include "BaseMonitor.h"
#include "QuitSignals.h"

#include <QCoreApplication>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <cstdio>

namespace {
// The context the listing's texts are translated in.
struct Listing {
    Q_DECLARE_TR_FUNCTIONS(PortListing)
};

// A container wins over a folder. One with both a project and a service reads "shop-web-1
// (shop/web)", one lacking either just "shop-web-1"; with neither a container nor a project folder
// the cell is empty.
QString whereItRuns(const PortMonitor& monitor, const ListeningPort& port, const QString& homeDirectory) {
    if (const auto binding = monitor.dockerBinding(port)) {
        const DockerContainer& container = binding->container;
        if (container.project && container.service)
            return QStringLiteral("%1 (%2/%3)").arg(container.name, *container.project, *container.service);
        return container.name;
    }
    return projectFolderName(monitor.details(port).workingDirectory, homeDirectory).value_or(QString());
}

// Absent text becomes null, while a text that is present but empty stays "".
QJsonValue orNull(const std::optional<QString>& text) {
    return text ? QJsonValue(*text) : QJsonValue(QJsonValue::Null);
}
} // namespace

// `scratch` has to outlive the monitor returned, whose settings file lies in that directory.
std::unique_ptr<PortMonitor> terminalMonitor(const QTemporaryDir& scratch) {
    auto monitor = baseMonitor(
        std::make_unique<QSettings>(scratch.filePath(QStringLiteral("terminal.ini")), QSettings::IniFormat),
        Lifetime::once);
    monitor->setHideSystemServices(false);
    return monitor;
}

// Joins the monitor's rows with the other users' rows it keeps apart, and sorts last because the
// two lists are merely appended. A spec for 53 without a protocol keeps both the TCP and the UDP
// row, "53/udp" the UDP one alone; an empty `only` keeps them all.
QList<ListeningPort> listedPorts(const PortMonitor& monitor, const QList<PortSpec>& only) {
    QList<ListeningPort> ports = monitor.ports() + monitor.hiddenOtherUsers();
    if (!only.isEmpty())
        ports.removeIf([&](const ListeningPort& port) {
            return std::none_of(only.cbegin(), only.cend(),
                                [&](const PortSpec& spec) { return spec.lists(port.port, port.udp); });
        });
    sortPorts(ports);
    return ports;
}

QString portTable(const PortMonitor& monitor, const QString& homeDirectory, const QList<PortSpec>& only) {
    QList<QStringList> lines{{Listing::tr("PORT"), Listing::tr("PROTO"), Listing::tr("ADDRESS"),
                              Listing::tr("PID"), Listing::tr("USER"), Listing::tr("NAME"),
                              Listing::tr("KIND"), Listing::tr("WHERE")}};
    for (const ListeningPort& port : listedPorts(monitor, only))
        lines.append({QString::number(port.port), port.udp ? QStringLiteral("udp") : QStringLiteral("tcp"),
                      port.bindAddress, port.hasProcess() ? QString::number(port.pid) : QStringLiteral("-"),
                      port.user.isEmpty() ? QStringLiteral("-") : port.user, port.processName,
                      ServiceKinds::label(monitor.serviceFor(port).kind),
                      whereItRuns(monitor, port, homeDirectory)});
    // A column is as wide as its longest cell, header included: "PORT" and "54321" give 5, and
    // each is then padded to 7 to leave a gap of at least two. The header is always in `lines`, so
    // first() is valid even when no port is listed.
    QList<qsizetype> widths(lines.first().size(), 0);
    for (const QStringList& line : std::as_const(lines))
        for (qsizetype column = 0; column < line.size(); ++column)
            widths[column] = std::max(widths[column], line[column].size());
    QString table;
    for (const QStringList& line : std::as_const(lines)) {
        QString text;
        for (qsizetype column = 0; column < line.size(); ++column)
            text += column + 1 < line.size() ? line[column].leftJustified(widths[column] + 2) : line[column];
        // The last column is not padded, but an empty one would leave the padding of the column
        // before it at the line's end; trimming removes that.
        table += text.trimmed() + u'\n';
    }
    return table;
}

// For scripts, so the keys are fixed literals where the table's header is translated, and the kind
// is its raw value where the table prints its label.
QByteArray portJson(const PortMonitor& monitor, const QList<PortSpec>& only) {
    QJsonArray rows;
    for (const ListeningPort& port : listedPorts(monitor, only)) {
        const ServiceInfo service = monitor.serviceFor(port);
        // Holds a number per IP version flagged: [4, 6] for a row with both, [6] for one with IPv6
        // alone.
        QJsonArray versions;
        if (port.ipVersions.testFlag(IPVersion::v4)) versions.append(4);
        if (port.ipVersions.testFlag(IPVersion::v6)) versions.append(6);
        // Starts as null, so a row without a container still has the key and all rows have the
        // same shape.
        QJsonValue container(QJsonValue::Null);
        if (const auto binding = monitor.dockerBinding(port))
            container = QJsonObject{{QStringLiteral("id"), binding->container.id},
                                    {QStringLiteral("name"), binding->container.name},
                                    {QStringLiteral("project"), orNull(binding->container.project)},
                                    {QStringLiteral("service"), orNull(binding->container.service)},
                                    {QStringLiteral("port"), binding->containerPort}};
        rows.append(QJsonObject{
            {QStringLiteral("port"), port.port},
            {QStringLiteral("protocol"), port.udp ? QStringLiteral("udp") : QStringLiteral("tcp")},
            {QStringLiteral("address"), port.bindAddress},
            {QStringLiteral("ipVersions"), versions},
            {QStringLiteral("pid"), port.hasProcess() ? QJsonValue(port.pid) : QJsonValue(QJsonValue::Null)},
            {QStringLiteral("user"), orNull(port.user.isEmpty() ? std::nullopt : std::optional(port.user))},
            {QStringLiteral("name"), port.processName},
            {QStringLiteral("kind"), ServiceKinds::rawValue(service.kind)},
            {QStringLiteral("url"),
             orNull(service.url ? std::optional(service.url->toString()) : std::nullopt)},
            {QStringLiteral("folder"), orNull(monitor.details(port).workingDirectory)},
            {QStringLiteral("container"), container},
            {QStringLiteral("unit"),
             orNull(monitor.unit(port).transform([](const SystemdUnit& u) { return u.name; }))},
        });
    }
    return QJsonDocument(rows).toJson(QJsonDocument::Indented);
}

// `only` is taken by value because it is used after the scan, when the caller's argument may be
// gone. A failed scan gives the reason instead of a listing, so it cannot pass for "no ports".
QCoro::Task<std::expected<QString, QString>> portListing(PortMonitor& monitor, bool json,
                                                         QList<PortSpec> only) {
    co_await monitor.scan();
    if (monitor.lastError())
        co_return std::unexpected(Listing::tr("could not list the ports: %1").arg(*monitor.lastError()));
    // The home directory matters to the table alone, for naming project folders; the JSON gives
    // the working directory unshortened.
    co_return json ? QString::fromUtf8(portJson(monitor, only)) : portTable(monitor, QDir::homePath(), only);
}

QCoro::Task<> listPorts(bool json, QList<PortSpec> only) {
    // Outlives the monitor declared after it, as terminalMonitor needs.
    const QTemporaryDir scratch;
    const auto monitor = terminalMonitor(scratch);
    const auto listing = co_await portListing(*monitor, json, std::move(only));
    if (!listing) {
        std::fprintf(stderr, "tidewell: %s\n", qPrintable(listing.error()));
        exitWhenRunning(1);
        co_return;
    }
    // The listing is written as UTF-8 whatever the locale, unlike the error line above, and
    // flushed before the exit is requested.
    const QByteArray text = listing->toUtf8();
    std::fwrite(text.constData(), 1, size_t(text.size()), stdout);
    std::fflush(stdout);
    exitWhenRunning(0);
}
