#pragma once

#include "terminal/BaseMonitor.h"

// The monitor as the desktop's program runs it: the base monitor, with the desktop's handlers for
// addresses, its notifications, the installed applications' names and icons, and systemd's D-Bus
// interface for socket units and stops.
std::unique_ptr<PortMonitor> productionMonitor(std::unique_ptr<QSettings> settings);
