#pragma once

#include "ListeningPort.h"
#include "Subprocess.h"

#include <QCoroTask>
#include <expected>
#include <optional>

struct LsofName {
    QString host;
    quint16 port = 0;
    IPVersion version = IPVersion::v4;
    bool operator==(const LsofName&) const = default;
};

// One "n" value of lsof's field output, such as 127.0.0.1:5432 or [::1]:5432.
std::optional<LsofName> parseLsofName(QStringView text);

// lsof's field output (-F pcLnT) to the sorted list of ports; malformed lines are skipped.
QList<ListeningPort> parseLsofOutput(QStringView text);

// Debian keeps lsof in /usr/bin; other systems in /usr/sbin.
QString lsofPath();

// What a run of lsof means: the tool did not start, timed out, printed too much, failed with a message,
// or printed ports. lsof exits with 1 and prints nothing when no socket matches, which is an empty list,
// not an error.
std::expected<QList<ListeningPort>, ScanError>
interpretLsofRun(const std::expected<Subprocess::Result, Subprocess::Failure>& run);

// The six arguments: TCP sockets in the LISTEN state, numeric ports and hosts, field output.
QStringList lsofArguments();

// Every TCP listener the user may inspect, sorted by port, then PID.
QCoro::Task<std::expected<QList<ListeningPort>, ScanError>> scanListeningPorts();
