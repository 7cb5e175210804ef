#pragma once

#include <QDateTime>
#include <QString>
#include <optional>

// What is known of a listening process beyond its socket: the desktop application it is, and where and
// how it runs. Read once per process (by PID and start) during a pass, off the interface thread.
struct ProcessDetails {
    // The installed desktop application whose program it runs; both empty when none is.
    QString applicationName;
    QString iconName; // a theme name or an absolute path
    std::optional<QString> executablePath;
    std::optional<QString> workingDirectory;
    std::optional<QString> commandLine; // the arguments joined by spaces, at most 300 characters
    std::optional<QDateTime> startDate;

    bool operator==(const ProcessDetails&) const = default;
};

// The folder name a row shows for a working directory, or nothing for the home folder, the file-system
// root, and the system's and the user's own data locations.
std::optional<QString> projectFolderName(const std::optional<QString>& workingDirectory,
                                         const QString& homeDirectory);
