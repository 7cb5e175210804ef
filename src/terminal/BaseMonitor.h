#pragma once

#include "monitor/PortMonitor.h"

#include <QSettings>
#include <memory>

// A terminal command lists once: it follows no engine's events.
enum class Lifetime { running, once };

// The monitor with what every run of the program has, Qt Core alone: the kernel's
// sockets (lsof standing in), the container engines, HTTP probes, a process's folder, kills through pidfds
// or the administrator's helper, and whether systemd runs the machine. The desktop's program adds the
// desktop's own: its handlers for addresses, notifications, application details and systemd's D-Bus.
std::unique_ptr<PortMonitor> baseMonitor(std::unique_ptr<QSettings> settings, Lifetime lifetime);
