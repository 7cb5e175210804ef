/*
 * Polls the kernel's listening sockets until a port is taken or free, and reports the result as an
 * exit status. waitForPort takes the port, direction and limit from the command line, lets
 * awaitPort block the thread, and prints a line for a time-out or a failed read. No event loop is
 * involved.
 */
#include "PortWait.h"

#include <QCoreApplication>
#include <cstdio>
#include <thread>

using namespace std::chrono_literals;

namespace {
// The context the command's texts are translated in.
struct WaitCommand {
    Q_DECLARE_TR_FUNCTIONS(PortWait)
};
} // namespace

int awaitPort(const PortSpec& port, bool free, std::chrono::milliseconds timeout, QString& failure) {
    // A steady clock, so setting the system time neither shortens nor stretches the wait.
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        const auto listed = readListeningSockets();
        if (!listed) {
            failure = listed.error();
            return 3;
        }
        // A spec without a protocol is met by TCP or UDP, so waiting for it to be free needs both
        // gone.
        const bool listens = std::any_of(listed->cbegin(), listed->cend(),
                                         [&](const ListeningSocket& s) { return port.lists(s.port, s.udp); });
        // Looked at before the deadline, so a time-out of 0 still gets one check.
        if (listens != free) return 0;
        const auto now = std::chrono::steady_clock::now();
        if (now >= deadline) return 1;
        // Never sleeps past the deadline: with 30 ms left it sleeps 30, not 100, then checks a
        // last time.
        std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(100ms, deadline - now));
    }
}

int waitForPort(const CommandLine& command) {
    // Needs at least one port in the command; first() on an empty list is not allowed.
    const PortSpec port = command.ports().first();
    const bool free = command.action() == CommandLine::Action::waitFree;
    QString failure;
    const int status = awaitPort(port, free, std::chrono::seconds(command.waitSeconds()), failure);
    if (status == 1)
        std::fprintf(stderr, "tidewell: %s\n",
                     qPrintable(free ? WaitCommand::tr("port %1 is still in use after %n second(s)", nullptr,
                                                       command.waitSeconds())
                                           .arg(port.text())
                                     : WaitCommand::tr("nothing listens on port %1 after %n second(s)",
                                                       nullptr, command.waitSeconds())
                                           .arg(port.text())));
    else if (status == 3)
        std::fprintf(stderr, "tidewell: %s\n",
                     qPrintable(WaitCommand::tr("could not read the listening sockets: %1").arg(failure)));
    return status;
}
