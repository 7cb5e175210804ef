#include "DesktopEntries.h"

#include "discovery/ProcessQueries.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QSet>
#include <algorithm>
#include <chrono>
#include <mutex>

namespace {
// Launchers that run something else: matching by them would claim every shell or interpreter process.
bool isLauncher(const QString& program) {
    static const QSet<QString> launchers{"sh",      "bash", "dash",       "zsh",      "env",
                                         "flatpak", "snap", "gtk-launch", "xdg-open", "python3",
                                         "python",  "perl", "java"};
    return launchers.contains(QFileInfo(program).fileName());
}

// The first word of an Exec or TryExec value, without quotes and leading VAR=value assignments.
QString programOf(const QString& exec) {
    // Quotes group words and are dropped themselves: `env A=1 "/opt/my app/run" %U` splits into
    // `env`, `A=1`, `/opt/my app/run` and `%U`; the first two are skipped and `/opt/my app/run` is
    // returned. A value with nothing but assignments gives an empty string.
    QStringList words;
    QString current;
    bool quoted = false;
    for (QChar c : exec) {
        if (c == u'"')
            quoted = !quoted;
        else if (c.isSpace() && !quoted) {
            if (!current.isEmpty()) words.append(std::exchange(current, QString()));
        } else
            current += c;
    }
    if (!current.isEmpty()) words.append(current);
    qsizetype i = 0;
    if (i < words.size() && words[i] == u"env") ++i;
    while (i < words.size() && words[i].contains(u'='))
        ++i;
    return i < words.size() ? words[i] : QString();
}
} // namespace

std::optional<DesktopEntry> parseDesktopEntry(const QByteArray& contents, const QString& filePath,
                                              const QString& localeName) {
    // Only the keys read below are turned into text: most lines of an entry are its name, comment and
    // keywords in other languages, and a desktop has a few hundred entries, all read at the first pass
    // and again whenever an application folder changes.
    const QString language = localeName.section(u'_', 0, 0);
    const QByteArray localeTag = localeName.toUtf8(), languageTag = language.toUtf8();
    auto wanted = [&](QByteArrayView key) {
        static const QByteArrayView plain[] = {"Type", "Hidden",         "Name",     "TryExec",
                                               "Exec", "StartupWMClass", "MimeType", "Icon"};
        if (std::find(std::begin(plain), std::end(plain), key) != std::end(plain)) return true;
        if (!key.startsWith("Name[") || !key.endsWith("]")) return false;
        const QByteArrayView tag = key.sliced(5, key.size() - 6);
        return tag == localeTag || tag == languageTag;
    };
    QHash<QString, QString> keys;
    bool inMainGroup = false;
    for (qsizetype start = 0; start < contents.size();) {
        qsizetype end = contents.indexOf('\n', start);
        if (end < 0) end = contents.size();
        const QByteArrayView line = QByteArrayView(contents).sliced(start, end - start).trimmed();
        start = end + 1;
        if (line.isEmpty() || line.startsWith('#')) continue;
        if (line.startsWith('[')) {
            inMainGroup = line == "[Desktop Entry]";
            continue;
        }
        const qsizetype eq = line.indexOf('=');
        if (!inMainGroup || eq <= 0) continue;
        const QByteArrayView key = line.first(eq).trimmed();
        if (wanted(key))
            keys.insert(QString::fromUtf8(key), QString::fromUtf8(line.sliced(eq + 1)).trimmed());
    }
    if (keys.value("Type") != u"Application" || keys.value("Hidden") == u"true") return std::nullopt;

    QString name = keys.value("Name[" + localeName + "]");
    if (name.isEmpty()) name = keys.value("Name[" + language + "]");
    if (name.isEmpty()) name = keys.value("Name");
    if (name.isEmpty()) return std::nullopt;

    QString program = programOf(keys.value("TryExec"));
    if (program.isEmpty()) program = programOf(keys.value("Exec"));
    if (isLauncher(program)) program.clear();
    return DesktopEntry{filePath, name, keys.value("Icon"), program, keys.value("StartupWMClass"),
                        // MIME types are compared without regard to case; files spell them both ways.
                        keys.value("MimeType").toLower().split(u';', Qt::SkipEmptyParts)};
}

QStringList dataFolders() {
    QString dataHome = qEnvironmentVariable("XDG_DATA_HOME");
    if (dataHome.isEmpty()) dataHome = QDir::homePath() + "/.local/share";
    QString dataDirs = qEnvironmentVariable("XDG_DATA_DIRS");
    if (dataDirs.isEmpty()) dataDirs = "/usr/local/share:/usr/share";
    // The user's folder must come first, because the constructor lets the first file of an id win.
    return QStringList{dataHome} + dataDirs.split(u':', Qt::SkipEmptyParts);
}

QStringList applicationFolders() {
    QStringList folders;
    for (const QString& dir : dataFolders())
        folders.append(dir + "/applications");
    return folders;
}

QStringList configFolders() {
    QString configHome = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (configHome.isEmpty()) configHome = QDir::homePath() + "/.config";
    QString configDirs = qEnvironmentVariable("XDG_CONFIG_DIRS");
    if (configDirs.isEmpty()) configDirs = "/etc/xdg";
    return QStringList{configHome} + configDirs.split(u':', Qt::SkipEmptyParts);
}

QStringList mimeAppsLists() {
    QStringList lists;
    for (const QString& dir : configFolders() + applicationFolders())
        lists.append(dir + "/mimeapps.list");
    return lists;
}

DesktopEntries::DesktopEntries(QStringList folders, const QStringList& associationLists) {
    const QString locale = QLocale::system().name();
    QSet<QString> seenIds; // an entry in an earlier folder hides one of the same id in a later folder
    for (const QString& folder : folders) {
        const QDir dir(folder);
        // An entry that cannot be read fails to open, and hides nothing: asking first whether each can
        // be read was a system call for each.
        for (const QString& file : dir.entryList({"*.desktop"}, QDir::Files)) {
            if (seenIds.contains(file)) continue;
            const QString path = dir.filePath(file);
            const auto contents = readWholeFile(path);
            if (!contents) continue;
            seenIds.insert(file);
            if (auto entry = parseDesktopEntry(*contents, path, locale)) {
                // Resolved once here, not for every process looked up: with a few hundred entries
                // and a pass's new listeners, that was thousands of path look-ups a pass.
                programPaths_.append(entry->program.startsWith(u'/')
                                         ? QFileInfo(entry->program).canonicalFilePath()
                                         : QString());
                entries_.append(std::move(*entry));
            }
        }
    }
    for (const QString& path : associationLists) {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly)) continue;
        QHash<QString, QStringList>* group = nullptr;
        for (const QByteArray& rawLine : f.readAll().split('\n')) {
            const QString line = QString::fromUtf8(rawLine).trimmed();
            if (line.startsWith(u'[')) {
                group = line == u"[Added Associations]" || line == u"[Default Applications]" ? &added_
                        : line == u"[Removed Associations]"                                  ? &removed_
                                                                                             : nullptr;
                continue;
            }
            const qsizetype eq = line.indexOf(u'=');
            if (!group || eq <= 0) continue;
            (*group)[line.left(eq).trimmed().toLower()] += line.mid(eq + 1).split(u';', Qt::SkipEmptyParts);
        }
    }
}

std::optional<DesktopEntry> DesktopEntries::match(const std::optional<QString>& executablePath,
                                                  const QString& processName) const {
    const QString executableName = executablePath ? QFileInfo(*executablePath).fileName() : QString();
    // Resolving it again cost a read of every folder on the way for each process described.
    const QString executable = executablePath.value_or(QString());
    for (qsizetype i = 0; i < entries_.size(); ++i) {
        const DesktopEntry& entry = entries_[i];
        if (executablePath && !entry.program.isEmpty()) {
            const bool byPath = !executable.isEmpty() && programPaths_[i] == executable;
            const bool byName = !entry.program.contains(u'/') && entry.program == executableName;
            if (byPath || byName) return entry;
        }
        if (!entry.startupWMClass.isEmpty() &&
            entry.startupWMClass.compare(processName, Qt::CaseInsensitive) == 0)
            return entry;
    }
    return std::nullopt;
}

bool DesktopEntries::handles(const QString& givenType) const {
    const QString mimeType = givenType.toLower();
    const QStringList given = added_.value(mimeType), taken = removed_.value(mimeType);
    // Only entries that were read count, so an association with an application that is not
    // installed has no effect. An id that is both added and removed for a type still handles it,
    // because `given` is tested first.
    return std::any_of(entries_.cbegin(), entries_.cend(), [&](const DesktopEntry& entry) {
        const QString id = QFileInfo(entry.filePath).fileName();
        return given.contains(id) || (entry.mimeTypes.contains(mimeType) && !taken.contains(id));
    });
}

namespace {
// What changes when an application is installed or removed, or a default is chosen: the folders'
// and the association lists' modification times.
QList<qint64> installationStamp() {
    QList<qint64> stamp;
    for (const QString& path : applicationFolders() + mimeAppsLists()) {
        // A missing path gets -1 instead of being left out, so each path keeps its position and
        // its creation or removal changes the stamp.
        const QFileInfo info(path);
        stamp.append(info.exists() ? info.lastModified().toMSecsSinceEpoch() : -1);
    }
    return stamp;
}
} // namespace

std::shared_ptr<const DesktopEntries> DesktopEntries::installed() {
    // Looked at again at most every 2 s: the question comes for every row of every pass.
    static std::mutex mutex;
    static std::shared_ptr<const DesktopEntries> entries;
    static QList<qint64> stamp;
    static std::chrono::steady_clock::time_point checked;
    // Held during the rebuild too, so threads that ask at the same moment wait for one reading of
    // the folders instead of each doing their own.
    std::lock_guard lock(mutex);
    const auto now = std::chrono::steady_clock::now();
    if (entries && now - checked < std::chrono::seconds(2)) return entries;
    checked = now;
    // The stamp is taken before the folders are read: a change that lands during the reading makes
    // the next comparison differ and causes another read. The new table replaces the pointer, not
    // the object, so callers still holding the old one can go on using it.
    if (QList<qint64> current = installationStamp(); !entries || current != stamp) {
        stamp = std::move(current);
        entries = std::make_shared<const DesktopEntries>();
    }
    return entries;
}
