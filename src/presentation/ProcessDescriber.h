#pragma once

#include "discovery/ListeningPort.h"
#include "monitor/ProcessDetails.h"

#include <QStringList>

// A listening process's details as the desktop knows it: the installed application whose program it runs
// (name and icon), its executable, working folder, command line and start. Reads /proc and the
// application entries, so it runs off the interface thread; safe from any thread.
ProcessDetails describeProcess(const ListeningPort& port);

// The folder name a row shows for a working directory, or nothing for the home folder, the file-system
// root, and the system's and the user's own data locations.
std::optional<QString> projectFolderName(const std::optional<QString>& workingDirectory,
                                         const QString& homeDirectory);
// The arguments joined by single spaces, cut to 300 characters.
QString commandLineText(const QStringList& arguments);
