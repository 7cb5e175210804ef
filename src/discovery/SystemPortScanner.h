#pragma once

#include "ListeningPort.h"

#include <QCoroTask>
#include <functional>
#include <optional>

// The two column layouts of `netstat`: BSD's `-anv -p tcp` (local address "host.port", process
// "name:pid" from field 10 on) and Linux net-tools' `-tlnpW` (local address "host:port", process
// "pid/name" from field 6 on, "-" when it cannot be seen).
enum class NetstatLayout { bsd, linux };

using ProcessLookup = std::function<std::optional<QString>(qint32 pid)>;

// Listening TCP sockets of netstat's output, sorted by port, then PID. The lookups run once per new
// (PID, port); `nameOf` replaces netstat's process name and `userOf` gives the owner ("?" without one).
QList<ListeningPort> parseNetstatOutput(QStringView text, const ProcessLookup& nameOf,
                                        const ProcessLookup& userOf,
                                        NetstatLayout layout = NetstatLayout::linux);

QString netstatPath();
QStringList netstatArguments();

// Every listening TCP socket of the machine with its process, also those lsof cannot see. Never fails:
// a netstat that is missing or hangs gives an empty list.
QCoro::Task<QList<ListeningPort>> scanSystemListeningPorts(QString netstat = netstatPath());
