#include "ProcessInfoResolver.h"

#include "ProcessQueries.h"
#include "platform/SymbolImages.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QTextBoundaryFinder>
#include <QXmlStreamReader>

namespace {
constexpr qsizetype commandLineLimit = 300;

// The icon the desktop shows for a file or folder.
QIcon desktopIconForPath(const QString& path) {
    const QMimeType type = QMimeDatabase().mimeTypeForFile(path);
    QIcon icon = QIcon::fromTheme(type.iconName());
    if (icon.isNull()) icon = QIcon::fromTheme(type.genericIconName());
    if (icon.isNull()) icon = QIcon::fromTheme(QStringLiteral("application-x-executable"));
    return icon;
}

QIcon applicationIcon(const QString& icon) {
    if (icon.isEmpty()) return {};
    if (icon.startsWith(u'/')) return QFileInfo(icon).isFile() ? QIcon(icon) : QIcon();
    return QIcon::fromTheme(icon);
}

// The top-level keys of an XML property list, with their text values; a key whose value is not text
// maps to nothing.
QHash<QString, std::optional<QString>> plistValues(QIODevice& device) {
    QHash<QString, std::optional<QString>> values;
    QXmlStreamReader xml(&device);
    int dictDepth = 0;
    QString key;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            const auto name = xml.name();
            if (name == u"dict")
                ++dictDepth;
            else if (dictDepth == 1 && name == u"key")
                key = xml.readElementText();
            else if (dictDepth == 1 && name == u"string" && !key.isEmpty()) {
                values.insert(key, xml.readElementText());
                key.clear();
            } else if (dictDepth == 1 && !key.isEmpty()) {
                values.insert(std::exchange(key, QString()), std::nullopt);
                if (name != u"array" && name != u"dict") xml.skipCurrentElement();
            }
        } else if (xml.isEndElement() && xml.name() == u"dict") {
            --dictDepth;
        }
    }
    return values;
}
} // namespace

QString commandLineText(const QStringList& arguments) {
    // Cut after 300 user-perceived characters, so a character made of several code units stays whole.
    const QString text = arguments.join(u' ');
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
    for (qsizetype count = 0; count < commandLineLimit; ++count)
        if (graphemes.toNextBoundary() < 0) return text;
    return text.left(graphemes.position());
}

std::optional<QString> appBundlePath(const QString& executablePath) {
    QString path = QDir::cleanPath(executablePath);
    while (!path.isEmpty() && path != u"/") {
        if (QFileInfo(path).suffix() == u"app") return path;
        const qsizetype slash = path.lastIndexOf(u'/');
        path = slash <= 0 ? QStringLiteral("/") : path.left(slash);
    }
    return std::nullopt;
}

std::optional<QString> bundleDisplayName(const QString& bundlePath) {
    QFile plist(bundlePath + QStringLiteral("/Contents/Info.plist"));
    if (!plist.open(QIODevice::ReadOnly)) return std::nullopt;
    const auto values = plistValues(plist);
    // A display name that is not text gives nothing; the plain name is then not consulted.
    if (const auto it = values.constFind("CFBundleDisplayName"); it != values.cend()) return *it;
    return values.value("CFBundleName");
}

std::optional<QString> projectFolderName(const std::optional<QString>& workingDirectory,
                                         const QString& homeDirectory) {
    if (!workingDirectory || *workingDirectory == u"/" || *workingDirectory == homeDirectory)
        return std::nullopt;
    const QString lower = workingDirectory->toLower();
    const QString home = homeDirectory.toLower();
    // The system's own places, and their counterparts on this desktop: /var, /etc and /run for what
    // macOS keeps under /private, and the per-user cache, data and configuration folders.
    const QStringList systemPlaces{"/system",
                                   "/library",
                                   "/applications",
                                   "/usr",
                                   "/bin",
                                   "/sbin",
                                   "/private/var",
                                   "/opt/homebrew/var",
                                   "/opt/homebrew/cellar",
                                   home + "/library",
                                   "/var",
                                   "/etc",
                                   "/run",
                                   home + "/.cache",
                                   home + "/.local",
                                   home + "/.config"};
    for (const QString& place : systemPlaces)
        if (lower == place || lower.startsWith(place + u'/')) return std::nullopt;
    if (lower.endsWith(u".app/contents") || lower.contains(u".app/contents/")) return std::nullopt;

    // The last component as written; a trailing "/" does not count as one.
    QString path = *workingDirectory;
    while (path.size() > 1 && path.endsWith(u'/'))
        path.chop(1);
    return path.mid(path.lastIndexOf(u'/') + 1);
}

Resolved ProcessInfoResolver::resolve(const ListeningPort& port) {
    Resolved resolved;
    resolved.executablePath = processPath(port.pid);
    const auto bundle = resolved.executablePath ? appBundlePath(*resolved.executablePath) : std::nullopt;
    resolved.workingDirectory = processWorkingDirectory(port.pid);
    if (const auto arguments = processArguments(port.pid)) resolved.commandLine = commandLineText(*arguments);

    const auto application = DesktopEntries::installed()->match(resolved.executablePath, port.processName);
    const QIcon applicationImage = application ? applicationIcon(application->icon) : QIcon();
    if (!applicationImage.isNull()) {
        resolved.displayName = application->name;
        resolved.icon = applicationImage;
    } else if (bundle) {
        resolved.icon = desktopIconForPath(*bundle);
        resolved.displayName = bundleDisplayName(*bundle).value_or(port.processName);
        resolved.bundlePath = bundle;
    } else {
        resolved.displayName = port.processName;
    }
    return resolved;
}

ProcessPresentation ProcessInfoResolver::presentation(const ListeningPort& port, ServiceKind kind) {
    // Without a process there is nothing to look up, and nothing to file under PID 0 for other rows.
    if (!port.hasProcess()) return {port.processName, symbol(kind), {}, {}, {}, {}, {}};
    auto it = cache.find(port.pid);
    if (it == cache.end()) {
        Resolved resolved = resolve(port);
        if (const auto record = processRecord(port.pid); record && record->startSeconds > 0)
            resolved.startDate = QDateTime::fromMSecsSinceEpoch(
                record->startSeconds * 1000 + record->startMicroseconds / 1000, Qt::UTC);
        it = cache.insert(port.pid, std::move(resolved));
    }
    const Resolved& r = *it;
    return {r.displayName,      r.icon.isNull() ? symbol(kind) : r.icon,
            r.bundlePath,       r.executablePath,
            r.workingDirectory, r.commandLine,
            r.startDate};
}

void ProcessInfoResolver::prune(const QSet<qint32>& keepingPids) {
    cache.removeIf([&](const auto& entry) { return !keepingPids.contains(entry.key()); });
}

QIcon ProcessInfoResolver::symbol(ServiceKind kind) {
    if (const auto it = symbols_.constFind(kind); it != symbols_.cend()) return *it;
    QIcon image = symbolImage(ServiceKinds::symbolName(kind));
    if (image.isNull()) image = symbolImage(QStringLiteral("network"));
    symbols_.insert(kind, image);
    return image;
}
