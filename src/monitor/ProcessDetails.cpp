#include "ProcessDetails.h"

#include <QStringList>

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
