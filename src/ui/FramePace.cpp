/*
 * A precise timer calls advance() for each frame and runs only between start() and stop().
 */
#include "FramePace.h"

FramePace::FramePace(int framesPerSecond, QObject* parent) : QAnimationDriver(parent) {
    tick_.setTimerType(Qt::PreciseTimer);
    // Whole milliseconds: 30 frames a second gives 33. Zero would divide by zero.
    tick_.setInterval(1000 / framesPerSecond);
    connect(&tick_, &QTimer::timeout, this, [this] { advance(); });
}

void FramePace::start() {
    QAnimationDriver::start();
    tick_.start();
}

void FramePace::stop() {
    tick_.stop();
    QAnimationDriver::stop();
}
