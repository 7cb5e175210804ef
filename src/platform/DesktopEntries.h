#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

// An installed desktop application: a .desktop file of type Application.
struct DesktopEntry {
    QString filePath;
    QString name;    // localized when the file has a translation for the user's language
    QString icon;    // a theme icon name or an absolute path; may be empty
    QString program; // the program of TryExec, else of Exec: an absolute path or a bare name
    QString startupWMClass;
    QStringList mimeTypes; // including x-scheme-handler/… for the address schemes it opens

    bool operator==(const DesktopEntry&) const = default;
};

// Reads one .desktop file; nothing when it is not a visible application entry.
std::optional<DesktopEntry> parseDesktopEntry(const QByteArray& contents, const QString& filePath,
                                              const QString& localeName);

// The XDG data directories: the user's, then the system's, most important first.
QStringList dataFolders();

// The application folders of the XDG data directories, most important first.
QStringList applicationFolders();

// The XDG configuration directories: the user's, then the system's, most important first.
QStringList configFolders();

// The mimeapps.list files that add or remove associations, most important first.
QStringList mimeAppsLists();

// The installed applications, read once from the application folders, and the lookup of a process.
class DesktopEntries {
public:
    explicit DesktopEntries(QStringList folders = applicationFolders(),
                            const QStringList& associationLists = mimeAppsLists());

    // The entry whose program is the executable (by path, or by name when the entry names none), or whose
    // window class is the process name. The path is the kernel's link to the program (/proc/PID/exe),
    // which names the file itself, with no link on the way: it is compared as it is.
    std::optional<DesktopEntry> match(const std::optional<QString>& executablePath,
                                      const QString& processName) const;

    // Whether some installed application opens this MIME type: it declares the type and no association
    // list removes it, or an association list gives the type to it.
    bool handles(const QString& mimeType) const;

    // The applications installed now: read again when an application folder or an association list
    // has changed since (an application installed, a default chosen), looked at every 2 s at most.
    static std::shared_ptr<const DesktopEntries> installed();

private:
    QList<DesktopEntry> entries_;
    QStringList programPaths_; // each entry's program with its links resolved; empty for a bare name
    QHash<QString, QStringList> added_;   // MIME type → desktop ids given it by the association lists
    QHash<QString, QStringList> removed_; // MIME type → desktop ids it was taken from
};
