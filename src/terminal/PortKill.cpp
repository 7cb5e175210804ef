/*
 * Ends the listeners on the ports named and turns the outcomes into one exit status. killPorts
 * settles whether questions can be asked, then builds a monitor and runs a PortKill over it. The
 * run scans once, matches the rows to each port and hands every match to end, which stops a
 * container, refuses to touch an engine or kills the process. The gravest outcome becomes the
 * status, which reaches the caller's event loop through exitWhenRunning.
 */
#include "PortKill.h"

#include "PortListing.h"
#include "QuitSignals.h"
#include "discovery/CgroupPaths.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <cstdio>
#include <unistd.h>

namespace {
// The context the command's texts are translated in.
struct KillCommand {
    Q_DECLARE_TR_FUNCTIONS(PortKill)
};

// The values rise with gravity, because run keeps the largest: a port nobody listens on (1) and a
// declined one (3) give 3, in whichever order they were named.
constexpr int nothingListens = 1;
constexpr int notEnded = 3;

// The listener as the question and the answer name it: its process and PID, or whose it is.
QString named(const ListeningPort& port) {
    if (port.hasProcess())
        return KillCommand::tr("%1 (PID %2)", "a process and its PID").arg(port.processName).arg(port.pid);
    // With no process to show, a name equal to the user's would only repeat itself: "alice" for
    // both gives "alice's listener", not "alice (alice's)".
    if (port.processName == port.user) return KillCommand::tr("%1's listener", "a user").arg(port.user);
    return KillCommand::tr("%1 (%2's)", "a service and its user").arg(port.processName, port.user);
}

// Stricter than PortSpec::lists, as protocolNamed plays no part: a spec for 8000 whose udp was
// left false matches a TCP listener on 8000 and leaves a UDP one alone.
bool listens(const ListeningPort& row, const PortSpec& spec) {
    return row.port == spec.port && row.udp == spec.udp;
}
} // namespace

QCoro::Task<int> PortKill::run(QList<PortSpec> ports, bool force) {
    co_await monitor.scan();
    if (monitor.lastError()) {
        say(KillCommand::tr("could not list the ports: %1").arg(*monitor.lastError()));
        co_return notEnded;
    }
    // A copy taken before anything is ended, so the rows stay as they were while the coroutine is
    // suspended in a kill.
    const QList<ListeningPort> listed = listedPorts(monitor);
    int status = 0;
    for (const PortSpec& spec : ports) {
        QList<ListeningPort> rows;
        for (const ListeningPort& row : listed)
            if (listens(row, spec)) rows.append(row);
        if (rows.isEmpty()) {
            say(spec.udp ? KillCommand::tr("nothing listens on UDP port %1").arg(spec.port)
                         : KillCommand::tr("nothing listens on port %1").arg(spec.port));
            status = std::max(status, nothingListens);
            continue;
        }
        for (const ListeningPort& row : std::as_const(rows)) {
            // A port can have several rows, each with its own question and result; one left
            // running does not keep the next from being tried.
            const int ended = co_await end(row, force);
            status = std::max(status, ended);
        }
    }
    co_return status;
}

// Takes the row by value, because the coroutine still reads it after its waits. The container is
// looked up first: when one is found, it is stopped and the listening process itself is never
// signalled.
QCoro::Task<int> PortKill::end(ListeningPort port, bool force) {
    const QString where = port.udp ? QStringLiteral("%1/udp").arg(port.port) : QString::number(port.port);
    if (const auto binding = monitor.dockerBinding(port)) {
        const DockerContainer& container = binding->container;
        if (ask && !ask(KillCommand::tr("Stop container %1 on %2?").arg(container.name, where))) {
            say(KillCommand::tr("left container %1 on %2 running").arg(container.name, where));
            co_return notEnded;
        }
        DockerAction stop = DockerAction::stopContainer(container.id, container.name);
        stop.endpoint = container.endpoint;
        const auto stopped = co_await monitor.containerAction(std::move(stop));
        if (!stopped) {
            say(KillCommand::tr("could not stop container %1: %2")
                    .arg(container.name, stopped.error().description()));
            co_return notEnded;
        }
        say(KillCommand::tr("stopped container %1 (port %2)").arg(container.name, where));
        co_return 0;
    }
    // Without its container's name, ending an engine's forwarder would cut every container's port it
    // serves and stop none of them.
    if (isDockerBackend(port.processName) || (!port.hasProcess() && cgroupNamesEngine(port.cgroup))) {
        // Refused before any question is asked, so neither --yes nor --force gets past it.
        say(KillCommand::tr("port %1 is held by the container engine (%2), and no container of it could be "
                            "named: nothing was ended")
                .arg(where, port.processName));
        co_return notEnded;
    }
    if (ask && !ask(KillCommand::tr("End %1 on %2?").arg(named(port), where))) {
        say(KillCommand::tr("left %1 on %2 running").arg(named(port), where));
        co_return notEnded;
    }
    const KillResult result = co_await monitor.kill(port, force);
    if (result) {
        say(KillCommand::tr("ended %1 on %2").arg(named(port), where));
        co_return 0;
    }
    // Each kind has its own line but the same status, 3. The hint at --force is given only when it
    // was not used already.
    switch (result.error().kind) {
    case KillError::Case::stillRunning:
        say(force ? KillCommand::tr("%1 on %2 is still running").arg(named(port), where)
                  : KillCommand::tr("%1 on %2 is still running; --force sends SIGKILL")
                        .arg(named(port), where));
        break;
    case KillError::Case::cancelled:
        say(KillCommand::tr("%1 on %2 was not ended: the administrator's password was not given")
                .arg(named(port), where));
        break;
    case KillError::Case::failed:
        say(KillCommand::tr("could not end %1 on %2: %3")
                .arg(named(port), where, result.error().description()));
        break;
    }
    co_return notEnded;
}

QCoro::Task<> killPorts(QList<PortSpec> ports, bool force, bool yes) {
    const auto say = [](const QString& line) { std::fprintf(stderr, "tidewell: %s\n", qPrintable(line)); };
    const bool terminal = ::isatty(STDIN_FILENO) == 1;
    // Decided before the scan: a script that forgot --yes gets status 2, with nothing looked at or
    // ended.
    if (!yes && !terminal) {
        say(KillCommand::tr("--kill asks before it ends anything, and there is no terminal to ask on: add "
                            "--yes"));
        exitWhenRunning(2);
        co_return;
    }
    // Stays empty with --yes, which end takes as consent.
    PortKill::Ask ask;
    if (!yes)
        ask = [](const QString& question) {
            std::fprintf(stderr, "%s [y/N] ", qPrintable(question));
            std::fflush(stderr);
            char answer[64] = {};
            // End of input counts as no, and so does a bare Enter. Case and surrounding blanks do
            // not matter: "Yes\n" is compared as "yes".
            if (!std::fgets(answer, sizeof answer, stdin)) return false;
            const QString said = QString::fromLocal8Bit(answer).trimmed().toLower();
            return said == u"y" || said == u"yes";
        };
    // Declared before the monitor, so that the directory holding its settings file is removed
    // after the monitor is gone.
    const QTemporaryDir scratch;
    const auto monitor = terminalMonitor(scratch);
    PortKill kill{*monitor, ask, say};
    const int status = co_await kill.run(std::move(ports), force);
    exitWhenRunning(status);
}
