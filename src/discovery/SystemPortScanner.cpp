/*
 * Runs netstat and turns its text into a sorted list of listening TCP ports, each with its process
 * name and owner. The scan waits up to 5 s for the tool, then parses on a thread-pool thread,
 * where the name and user lookups also run. Each line is split on blanks and read through the
 * column table of its layout; a line that does not fit is skipped without spoiling the rest. A
 * PortTable gathers the sockets by PID and port, so the IPv4 and IPv6 lines of one listener become
 * one entry.
 */
#include "SystemPortScanner.h"

#include "ProcessQueries.h"
#include "Subprocess.h"
#include "TextParsing.h"

#include <QCoroFuture>
#include <QFileInfo>
#include <QHash>
#include <QtConcurrent/QtConcurrentRun>

namespace {
// Field positions count from 0 after splitting on spaces. `minimumFields` must stay above each
// index here, because the parser checks the field count once and then indexes freely.
struct Columns {
    qsizetype minimumFields;
    qsizetype state;
    qsizetype local;
    qsizetype firstProcessField;
    QChar portSeparator;
};

constexpr Columns bsdColumns{11, 5, 3, 10, u'.'};
constexpr Columns linuxColumns{7, 5, 3, 6, u':'};

struct ProcessField {
    qint32 pid;
    QString name; // netstat's own name for the process
};

// BSD: the first field from index 10 on that ends in ":pid"; the name may spread over the fields before.
std::optional<ProcessField> bsdProcess(const QList<QStringView>& fields) {
    // With "Google" in field 10 and "Chrome:512" in field 11, the first has no PID and is passed
    // over; the second gives PID 512 and the name "Google Chrome".
    for (qsizetype i = bsdColumns.firstProcessField; i < fields.size(); ++i) {
        const QList<QStringView> parts = fields[i].split(u':', Qt::SkipEmptyParts);
        if (parts.size() < 2) continue;
        const auto pid = parseDecimal<qint32>(parts.last());
        if (!pid) continue;
        QStringList joined;
        for (qsizetype j = bsdColumns.firstProcessField; j <= i; ++j)
            joined.append(fields[j].toString());
        const QString text = joined.join(u' ');
        // Cutting at the last colon keeps colons that belong to the name: "a:b:512" gives "a:b".
        return ProcessField{*pid, text.left(text.lastIndexOf(u':'))};
    }
    return std::nullopt;
}

// Linux: "pid/name" in field 6, the name possibly continuing in the fields after it.
std::optional<ProcessField> linuxProcess(const QList<QStringView>& fields) {
    QStringList rest;
    for (qsizetype j = linuxColumns.firstProcessField; j < fields.size(); ++j)
        rest.append(fields[j].toString());
    const QString text = rest.join(u' ');
    const qsizetype slash = text.indexOf(u'/');
    // Covers "-" (no slash, so -1) and a slash with no PID before it. Splitting at the first slash
    // leaves later ones in the name.
    if (slash <= 0) return std::nullopt;
    const auto pid = parseDecimal<qint32>(QStringView(text).left(slash));
    if (!pid) return std::nullopt;
    return ProcessField{*pid, text.mid(slash + 1)};
}

IPVersions versionsOf(QStringView protocol, NetstatLayout layout) {
    if (layout == NetstatLayout::linux) return protocol == u"tcp6" ? IPVersion::v6 : IPVersion::v4;
    if (protocol == u"tcp4") return IPVersion::v4;
    if (protocol == u"tcp6") return IPVersion::v6;
    return IPVersion::v4 | IPVersion::v6;
}

QString bindAddressOf(QStringView host) {
    // Wildcard binds read as "*", as lsof reports them.
    if (host == u"*" || host == u"0.0.0.0" || host == u"::") return QStringLiteral("*");
    return host.toString();
}
} // namespace

QList<ListeningPort> parseNetstatOutput(QStringView text, const ProcessLookup& nameOf,
                                        const ProcessLookup& userOf, NetstatLayout layout) {
    const Columns& columns = layout == NetstatLayout::bsd ? bsdColumns : linuxColumns;
    PortTable ports;

    for (QStringView line : text.split(u'\n', Qt::SkipEmptyParts)) {
        const QList<QStringView> fields = line.split(u' ', Qt::SkipEmptyParts);
        if (fields.size() < columns.minimumFields || !fields[0].startsWith(u"tcp") ||
            fields[columns.state] != u"LISTEN")
            continue;
        const QStringView local = fields[columns.local];
        const qsizetype separator = local.lastIndexOf(columns.portSeparator);
        if (separator < 0) continue;
        const auto port = parseDecimal<quint16>(local.mid(separator + 1));
        if (!port) continue;
        const auto process = layout == NetstatLayout::bsd ? bsdProcess(fields) : linuxProcess(fields);
        if (!process) continue;

        // The lookups run once per new (PID, port), never for a socket that only adds a version.
        const IPVersions versions = versionsOf(fields[0], layout);
        if (ports.merge(process->pid, *port, versions)) continue;
        ports.add({process->pid, nameOf(process->pid).value_or(process->name),
                   userOf(process->pid).value_or(QStringLiteral("?")), *port,
                   bindAddressOf(local.left(separator)), versions});
    }
    return std::move(ports).sorted();
}

// Looked up on the first call and kept, so a netstat installed later is not noticed until the
// program restarts.
QString netstatPath() {
    static const QString path = Subprocess::systemToolPath(QStringLiteral("netstat"));
    return path;
}

// These must match the Linux layout, the parser's default: -n keeps ports numeric, -p adds the
// process field and -W keeps long addresses whole.
QStringList netstatArguments() {
    return {"-tlnpW"};
}

namespace {
QList<ListeningPort> readNetstatRun(const std::optional<Subprocess::Result>& result) {
    // A timed-out run is dropped whole, as its text may stop midway. The exit status is not
    // consulted.
    if (!result || result->timedOut) return {};
    return parseNetstatOutput(
        result->stdoutText,
        [](qint32 pid) -> std::optional<QString> {
            const auto path = processPath(pid);
            return path ? std::optional(QFileInfo(*path).fileName()) : std::nullopt;
        },
        processUserName);
}
} // namespace

QCoro::Task<QList<ListeningPort>> scanSystemListeningPorts(QString netstat) {
    const auto result =
        co_await Subprocess::runOptional(netstat, netstatArguments(), std::nullopt, std::nullopt, 5);
    // Parsed, and its processes looked up, off the interface thread.
    auto reading = QtConcurrent::run([result] { return readNetstatRun(result); });
    co_return co_await reading;
}
