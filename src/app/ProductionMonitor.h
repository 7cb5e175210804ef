#pragma once

#include "monitor/PortMonitor.h"

#include <QSettings>
#include <memory>

// The monitor as the program runs it: the kernel's sockets (lsof standing in), the container engine,
// HTTP probes, process details from /proc and the installed applications, the desktop's handlers for
// addresses, its notifications, and kills through pidfds or the administrator's helper.
// A terminal command lists once: it follows no engine's events.
enum class Lifetime { running, once };
std::unique_ptr<PortMonitor> productionMonitor(std::unique_ptr<QSettings> settings,
                                               Lifetime lifetime = Lifetime::running);
