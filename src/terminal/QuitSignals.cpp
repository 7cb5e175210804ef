/*
 * Runs the event loop so that signals end it like an ordinary quit, and ends leftover tools before
 * the program goes. The handler writes a byte to a socket pair, whose notifier quits the loop from
 * normal code.
 */
#include "QuitSignals.h"

#include "discovery/Subprocess.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTimer>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {
// A signal handler may only write: it wakes the event loop through this pair, and the loop quits.
int wakeUp[2] = {-1, -1};

// Restores errno, since the signal may land between a failed call and the code that reads its
// errno.
void onSignal(int) {
    const int saved = errno;
    const char byte = 1;
    [[maybe_unused]] const ssize_t ignored = ::write(wakeUp[1], &byte, 1);
    errno = saved;
}
} // namespace

int runUntilQuit(QCoreApplication& app) {
    // Non-blocking at both ends: a full pair cannot stall the handler, and the draining loop stops
    // once empty. The handlers are installed only after the pair exists; without it the signals
    // keep their previous action.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, wakeUp) == 0) {
        auto* notifier = new QSocketNotifier(wakeUp[0], QSocketNotifier::Read, &app);
        QObject::connect(notifier, &QSocketNotifier::activated, &app, [] {
            char drained[16];
            while (::read(wakeUp[0], drained, sizeof drained) > 0) {
            }
            QCoreApplication::quit();
        });
        struct sigaction action {};
        action.sa_handler = onSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        for (const int signal : {SIGTERM, SIGINT, SIGHUP})
            ::sigaction(signal, &action, nullptr);
    }
    const int status = app.exec();
    Subprocess::endAll();
    return status;
}

void endNow(int status) {
    Subprocess::endAll();
    std::fflush(nullptr);
    ::_exit(status);
}

void exitWhenRunning(int status) {
    QTimer::singleShot(0, QCoreApplication::instance(), [status] { QCoreApplication::exit(status); });
}
