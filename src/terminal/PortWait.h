#pragma once

#include "CommandLine.h"
#include "discovery/KernelSockets.h"

#include <chrono>

// `tidewell --wait PORT` and `--wait-free PORT`, for scripts that start a server and wait for it, or
// wait for one to let go of its port. Asks the kernel's table of listening sockets every tenth of a
// second (one dump, no process looked at, whoever's the socket is).

// 0 once something listens on the port (or, with `free`, once nothing does), 1 at the time-out, 3 when
// the sockets cannot be read, with why in `failure`.
int awaitPort(const PortSpec& port, bool free, std::chrono::milliseconds timeout, QString& failure);

// The command: the wait, a line on standard error when it timed out or failed, and the status.
int waitForPort(const CommandLine& command);
