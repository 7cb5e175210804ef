#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// An installed desktop application: a .desktop file of type Application.
struct DesktopEntry {
    QString filePath;
    QString name;    // localized when the file has a translation for the user's language
    QString icon;    // a theme icon name or an absolute path; may be empty
    QString program; // the program of TryExec, else of Exec: an absolute path or a bare name
    QString startupWMClass;
    QStringList mimeTypes; // including x-scheme-handler/… for the address schemes it opens
};

// Reads one .desktop file; nothing when it is not a visible application entry.
std::optional<DesktopEntry> parseDesktopEntry(const QByteArray& contents, const QString& filePath,
                                              const QString& localeName);

// The application folders of the XDG data directories, most important first.
QStringList applicationFolders();

// The installed applications, read once from the application folders, and the lookup of a process.
class DesktopEntries {
public:
    explicit DesktopEntries(QStringList folders = applicationFolders());

    // The entry whose program is the executable (by path, or by name when the entry names none), or whose
    // window class is the process name.
    std::optional<DesktopEntry> match(const std::optional<QString>& executablePath,
                                      const QString& processName) const;

    // Whether some application declares that it opens this MIME type.
    bool handles(const QString& mimeType) const;

    // The applications installed when first asked, for the life of the program.
    static const DesktopEntries& installed();

private:
    QList<DesktopEntry> entries_;
};
