#include "LsofScanner.h"

#include "Subprocess.h"
#include "TextParsing.h"

#include <QHash>

std::optional<LsofName> parseLsofName(QStringView text) {
    const qsizetype colon = text.lastIndexOf(u':');
    if (colon < 0) return std::nullopt;
    const auto port = parseDecimal<quint16>(text.mid(colon + 1));
    if (!port) return std::nullopt;

    QStringView host = text.left(colon);
    IPVersion version = IPVersion::v4;
    if (host.startsWith(u'[')) {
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
            if (!ports.merge(pid, name->port, name->version))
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
    co_return interpretLsofRun(
        co_await Subprocess::runOptional(lsofPath(), lsofArguments(), std::nullopt, std::nullopt, 5));
}

std::expected<QList<ListeningPort>, ScanError>
interpretLsofRun(const std::optional<Subprocess::Result>& result) {
    if (!result) return std::unexpected(ScanError{QStringLiteral("could not be launched")});
    if (result->timedOut) return std::unexpected(ScanError{QStringLiteral("timed out")});
    if (result->stdoutText.isEmpty() && result->status != 0) {
        const QString message = result->stderrText.trimmed();
        if (!message.isEmpty()) return std::unexpected(ScanError{message});
    }
    return parseLsofOutput(result->stdoutText);
}
