#pragma once

#include "discovery/ListeningPort.h"
#include "monitor/ProcessDetails.h"

#include <QStringList>

// A listening process's details as the desktop knows it: the installed application whose program it runs
// (name and icon), its executable, working folder, command line and start. Reads /proc and the
// application entries, so it runs off the interface thread; safe from any thread.
ProcessDetails describeProcess(const ListeningPort& port);

// The arguments joined by single spaces, cut to 300 characters.
QString commandLineText(const QStringList& arguments);
