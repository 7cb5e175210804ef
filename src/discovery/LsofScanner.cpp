/*
 * Finds listening TCP ports by running lsof and reading its field output, in which each line is a
 * one-letter tag followed by a value. The scan coroutine awaits the run, then hands the result to
 * a worker thread, where it is either turned into an error or parsed. Parsing carries the current
 * process from line to line and files a record at each name line.
 */
#include "LsofScanner.h"

#include "Subprocess.h"
#include "TextParsing.h"

#include <QCoroFuture>
#include <QHash>
#include <QtConcurrent/QtConcurrentRun>

std::optional<LsofName> parseLsofName(QStringView text) {
    // The last colon, since an IPv6 host has its own: [::1]:5432 splits into [::1] and 5432.
    const qsizetype colon = text.lastIndexOf(u':');
    if (colon < 0) return std::nullopt;
    const auto port = parseDecimal<quint16>(text.mid(colon + 1));
    if (!port) return std::nullopt;

    QStringView host = text.left(colon);
    IPVersion version = IPVersion::v4;
    if (host.startsWith(u'[')) {
        // A lone bracket yields an empty host, which becomes "*" below.
        host = host.size() >= 2 ? host.mid(1, host.size() - 2) : QStringView();
        version = IPVersion::v6;
    }
    return LsofName{host.isEmpty() ? QStringLiteral("*") : host.toString(), *port, version};
}

QList<ListeningPort> parseLsofOutput(QStringView text) {
    qint32 pid = 0;
    QString command, user;
    PortTable ports;

    for (QStringView line : text.split(u'\n', Qt::SkipEmptyParts)) {
        const QChar tag = line.front();
        const QStringView value = line.mid(1);
        switch (tag.unicode()) {
        case u'p':
            // A new process starts here, so the previous one's command and user must not carry
            // over. An unreadable PID becomes 0.
            pid = parseDecimal<qint32>(value).value_or(0);
            command.clear();
            user.clear();
            break;
        case u'c':
            command = value.toString();
            break;
        case u'L':
            user = value.toString();
            break;
        case u'n': {
            const auto name = parseLsofName(value);
            if (!name) break;
            if (!ports.merge(pid, name->port, false, name->version))
                ports.add({pid, command, user, name->port, name->host, name->version});
            break;
        }
        default:
            break;
        }
    }
    return std::move(ports).sorted();
}

QString lsofPath() {
    static const QString path = Subprocess::systemToolPath(QStringLiteral("lsof"));
    return path;
}

QStringList lsofArguments() {
    return {"-iTCP", "-sTCP:LISTEN", "-P", "-n", "-F", "pcLnT"};
}

QCoro::Task<std::expected<QList<ListeningPort>, ScanError>> scanListeningPorts() {
    const auto run = co_await Subprocess::run(lsofPath(), lsofArguments(), std::nullopt, std::nullopt, 5);
    // Parsed off the interface thread: a busy machine's answer runs to megabytes.
    auto parsing = QtConcurrent::run([run] { return interpretLsofRun(run); });
    co_return co_await parsing;
}

std::expected<QList<ListeningPort>, ScanError>
interpretLsofRun(const std::expected<Subprocess::Result, Subprocess::Failure>& result) {
    if (!result) {
        // Only a launch failure gets fixed wording; other failures keep their own message.
        if (result.error().kind == Subprocess::Failure::Kind::launch)
            return std::unexpected(ScanError{QStringLiteral("could not be launched")});
        return std::unexpected(ScanError{result.error().message});
    }
    if (result->timedOut) return std::unexpected(ScanError{QStringLiteral("timed out")});
    QList<ListeningPort> parsed = parseLsofOutput(result->stdoutText);
    // lsof exits 1 both when nothing matched and when it could not read some files but listed the rest.
    // Any other failure, or a listing that holds no listener, is the tool failing, not an idle machine.
    if (result->status != 0 && parsed.isEmpty()) {
        const QString message = result->stderrText.trimmed();
        if (!message.isEmpty()) return std::unexpected(ScanError{message});
        // Status 1 with both outputs empty passes through as an empty list.
        if (result->status != 1 || !result->stdoutText.isEmpty())
            return std::unexpected(ScanError{QStringLiteral("exited with status %1").arg(result->status)});
    }
    return parsed;
}
