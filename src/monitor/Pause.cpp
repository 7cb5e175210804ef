/*
 * Runs a single-shot timer whose time-out and early cancel share one path, so that ended goes out
 * only once.
 */
#include "Pause.h"

#include <QCoroSignal>

Pause::Pause(std::chrono::milliseconds duration, QObject* parent) : QObject(parent) {
    timer_.setSingleShot(true);
    timer_.setTimerType(Qt::PreciseTimer);
    connect(&timer_, &QTimer::timeout, this, &Pause::finish);
    timer_.start(duration);
}

void Pause::cancel() {
    if (ended_) return;
    timer_.stop();
    finish();
}

void Pause::finish() {
    if (ended_) return;
    ended_ = true;
    emit ended();
}

QCoro::Task<> Pause::wait() {
    // The signal is not repeated, so waiting for it now would never resume.
    if (ended_) co_return;
    co_await qCoro(this, &Pause::ended);
}
