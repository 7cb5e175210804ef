/*
 * Gathers what a row shows about a process and keeps it per PID. presentation looks in the cache
 * first; on a miss resolve queries the process and matches an installed application, and the start
 * date is added before the result is stored. The symbol for a service kind is chosen on each call
 * and not stored with the process, so a changed kind shows at once. Entries stay until prune drops
 * them, so it has to be called with the current PIDs, or a reused PID would show its predecessor's
 * details.
 */
#include "ProcessInfoResolver.h"

#include "ProcessQueries.h"
#include "platform/SymbolImages.h"

#include <QFile>
#include <QFileInfo>
#include <QTextBoundaryFinder>

namespace {
constexpr qsizetype commandLineLimit = 300;

// An absolute path names an image file, anything else an icon in the theme. A null result makes
// resolve fall back to the process's own name.
QIcon applicationIcon(const QString& icon) {
    if (icon.isEmpty()) return {};
    if (icon.startsWith(u'/')) return QFileInfo(icon).isFile() ? QIcon(icon) : QIcon();
    return QIcon::fromTheme(icon);
}

} // namespace

QString commandLineText(const QStringList& arguments) {
    // Cut after 300 user-perceived characters, so a character made of several code units stays whole.
    const QString text = arguments.join(u' ');
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
    // Each step passes one character. Text that runs out before 300 steps is returned whole; at
    // exactly 300 the position is the end, so nothing is lost either.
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
    // The added slash limits the match to whole components: "/usr/lib" is excluded, "/usrdata" is
    // not.
    for (const QString& place : systemPlaces)
        if (*workingDirectory == place || workingDirectory->startsWith(place + u'/')) return std::nullopt;

    // The last component as written; a trailing "/" does not count as one.
    QString path = *workingDirectory;
    // "/srv/shop/" is cut to "/srv/shop", which yields "shop"; without this step the part after
    // the last slash would be empty.
    while (path.size() > 1 && path.endsWith(u'/'))
        path.chop(1);
    return path.mid(path.lastIndexOf(u'/') + 1);
}

Resolved ProcessInfoResolver::resolve(const ListeningPort& port) {
    Resolved resolved;
    resolved.executablePath = processPath(port.pid);
    resolved.workingDirectory = processWorkingDirectory(port.pid);
    if (const auto arguments = processArguments(port.pid)) resolved.commandLine = commandLineText(*arguments);

    const auto application = DesktopEntries::installed()->match(resolved.executablePath, port.processName);
    const QIcon applicationImage = application ? applicationIcon(application->icon) : QIcon();
    // The application's name is used only together with its icon. If the icon cannot be found, the
    // process name stays and presentation puts the kind's symbol in the empty place.
    if (!applicationImage.isNull()) {
        resolved.displayName = application->name;
        resolved.icon = applicationImage;
    } else {
        resolved.displayName = port.processName;
    }
    return resolved;
}

ProcessPresentation ProcessInfoResolver::presentation(const ListeningPort& port, ServiceKind kind) {
    // Without a process there is nothing to look up, and nothing to file under PID 0 for other rows.
    if (!port.hasProcess()) return {port.processName, symbol(kind), {}, {}, {}, {}};
    auto it = cache.find(port.pid);
    if (it == cache.end()) {
        Resolved resolved = resolve(port);
        // Zero seconds stands for an unknown boot time and would show as 1970. The sum is in
        // milliseconds: 1000 s and 250000 µs give 1000250.
        if (const auto record = processRecord(port.pid); record && record->startSeconds > 0)
            resolved.startDate = QDateTime::fromMSecsSinceEpoch(
                record->startSeconds * 1000 + record->startMicroseconds / 1000, Qt::UTC);
        it = cache.insert(port.pid, std::move(resolved));
    }
    const Resolved& r = *it;
    return {r.displayName,      r.icon.isNull() ? symbol(kind) : r.icon, r.executablePath,
            r.workingDirectory, r.commandLine,                           r.startDate};
}

void ProcessInfoResolver::prune(const QSet<qint32>& keepingPids) {
    cache.removeIf([&](const auto& entry) { return !keepingPids.contains(entry.key()); });
}

QIcon ProcessInfoResolver::symbol(ServiceKind kind) {
    // Returning the stored image keeps its cacheKey, by which ProcessPresentation decides whether
    // two icons are equal.
    if (const auto it = symbols_.constFind(kind); it != symbols_.cend()) return *it;
    QIcon image = symbolImage(ServiceKinds::symbolName(kind));
    if (image.isNull()) image = symbolImage(QStringLiteral("network"));
    // The fallback is stored under the kind as well, so the failed lookup is not repeated.
    symbols_.insert(kind, image);
    return image;
}
