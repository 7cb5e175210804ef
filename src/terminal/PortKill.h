#pragma once

#include "CommandLine.h"
#include "monitor/PortMonitor.h"

#include <QCoroTask>
#include <functional>

// `tidewell --kill PORT…`: ends what listens on each port as the panel's kill does (the same check that
// the PID still names the listed process, SIGTERM or with --force SIGKILL, the administrator's prompt for
// another user's listener), and stops the container a container engine's port belongs to, never the
// engine. One line a port on standard error; the status is 0 when all was ended, 1 when nothing listens
// on a port named, 3 when an end was refused, declined or did not happen.
struct PortKill {
    // Asks the user about one listener; true to end it.
    using Ask = std::function<bool(const QString& question)>;
    // One line for the user.
    using Say = std::function<void(const QString& line)>;

    PortMonitor& monitor;
    Ask ask; // empty: ask nothing (--yes)
    Say say;

    // One pass of the monitor, then each port in turn. Returns the exit status.
    QCoro::Task<int> run(QList<PortSpec> ports, bool force);

private:
    QCoro::Task<int> end(ListeningPort port, bool force);
};

// The command itself: a monitor of its own (the user's settings neither read nor written), the question
// on the terminal unless --yes, and the program's end with the status.
QCoro::Task<> killPorts(QList<PortSpec> ports, bool force, bool yes);
