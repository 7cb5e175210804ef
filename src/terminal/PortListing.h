#pragma once

#include "CommandLine.h"
#include "monitor/PortMonitor.h"

#include <QCoroTask>
#include <expected>

class QTemporaryDir;

// The monitor of a terminal's command: the program's own operations, over settings of its own in
// `scratch` (the user's are neither read nor written), hiding no system service. A script that asks
// whether a port is in use gets the whole answer, whatever the panel's settings hide.
std::unique_ptr<PortMonitor> terminalMonitor(const QTemporaryDir& scratch);

// The ports of one pass as a terminal or a script reads them (`tidewell --list [--json] [PORT…]`): every
// listener this user can know of, whatever the panel's settings hide from its rows; only those on the
// ports named, when some are.
QList<ListeningPort> listedPorts(const PortMonitor& monitor, const QList<PortSpec>& only = {});

// Aligned columns under a header line; the last column is where the process runs: its container (and
// compose project and service) or its project folder, as the panel's rows name it.
QString portTable(const PortMonitor& monitor, const QString& homeDirectory, const QList<PortSpec>& only = {});

// A JSON array, one object per row: port, address, ipVersions, pid (null for another user's process),
// user, name, kind, url, folder (the working directory) and container (id, name, project, service,
// port inside it), absent values null.
QByteArray portJson(const PortMonitor& monitor, const QList<PortSpec>& only = {});

// One pass of `monitor` as the text to print (the JSON or the table), or why the ports could not be read.
QCoro::Task<std::expected<QString, QString>> portListing(PortMonitor& monitor, bool json,
                                                         QList<PortSpec> only = {});

// Runs one pass, prints it to standard output and ends the program: status 0, or 1 with the reason on
// standard error when the ports could not be read.
QCoro::Task<> listPorts(bool json, QList<PortSpec> only);
