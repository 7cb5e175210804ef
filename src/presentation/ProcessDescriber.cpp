#include "ProcessDescriber.h"

#include "discovery/ProcessQueries.h"
#include "platform/DesktopEntries.h"

#include <QTextBoundaryFinder>
#include <QTimeZone>

namespace {
constexpr qsizetype commandLineLimit = 300;
} // namespace

QString commandLineText(const QStringList& arguments) {
    // Cut after 300 user-perceived characters, so a character made of several code units stays whole.
    const QString text = arguments.join(u' ');
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
    for (qsizetype count = 0; count < commandLineLimit; ++count)
        if (graphemes.toNextBoundary() < 0) return text;
    return text.left(graphemes.position());
}

std::optional<QString> projectFolderName(const std::optional<QString>& workingDirectory,
                                         const QString& homeDirectory) {
    if (!workingDirectory || *workingDirectory == u"/" || *workingDirectory == homeDirectory)
        return std::nullopt;
    // The system's own places, where daemons run, and the per-user cache, data and configuration folders.
    const QStringList systemPlaces{"/usr",
                                   "/bin",
                                   "/sbin",
                                   "/var",
                                   "/etc",
                                   "/run",
                                   homeDirectory + "/.cache",
                                   homeDirectory + "/.local",
                                   homeDirectory + "/.config"};
    for (const QString& place : systemPlaces)
        if (*workingDirectory == place || workingDirectory->startsWith(place + u'/')) return std::nullopt;

    // The last component as written; a trailing "/" does not count as one.
    QString path = *workingDirectory;
    while (path.size() > 1 && path.endsWith(u'/'))
        path.chop(1);
    return path.mid(path.lastIndexOf(u'/') + 1);
}

ProcessDetails describeProcess(const ListeningPort& port) {
    ProcessDetails details;
    // Without a process there is nothing to look up.
    if (!port.hasProcess()) return details;
    details.executablePath = processPath(port.pid);
    details.workingDirectory = processWorkingDirectory(port.pid);
    if (const auto arguments = processArguments(port.pid)) details.commandLine = commandLineText(*arguments);
    if (const auto record = processRecord(port.pid); record && record->startSeconds > 0)
        details.startDate = QDateTime::fromMSecsSinceEpoch(
            record->startSeconds * 1000 + record->startMicroseconds / 1000, QTimeZone::utc());
    if (const auto application =
            DesktopEntries::installed()->match(details.executablePath, port.processName)) {
        details.applicationName = application->name;
        details.iconName = application->icon;
    }
    return details;
}
