#pragma once

#include "discovery/CgroupPaths.h"

#include <QCoroTask>
#include <QHash>
#include <chrono>
#include <expected>

// systemd's own D-Bus interface (org.freedesktop.systemd1): the system manager on the system bus, where
// systemd asks polkit itself and the desktop's agent prompts, and the user's manager on the session bus.
namespace SystemdUnits {
// Stops `unit` and waits for its job to end (a socket unit first, then its service of the same name):
// done is stopped; anything else, or a refusal, says why. Bounded by `bound`.
QCoro::Task<std::expected<void, QString>> stop(SystemdUnit unit,
                                               std::chrono::seconds bound = std::chrono::seconds(120));

// The socket units that listen now, of the system manager and of this user's: what a socket their
// manager holds belongs to.
QCoro::Task<SocketUnits> listeningSocketUnits();

// A socket unit's Listen entry ("Stream", "0.0.0.0:8080"; "Datagram", "[::]:53"): its port and whether
// it is UDP; nothing for a unix socket, a FIFO or a netlink family.
std::optional<std::pair<quint16, bool>> listenedPort(const QString& type, const QString& address);
} // namespace SystemdUnits
