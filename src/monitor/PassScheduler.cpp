#include "PassScheduler.h"

#include <QCoroSignal>
#include <QTimer>

PassScheduler::PassScheduler(Pass pass, Length pause, Length bound, QObject* parent)
    : QObject(parent), pass_(std::move(pass)), pause_(std::move(pause)), bound_(std::move(bound)) {}

PassScheduler::~PassScheduler() {
    scanningEnded_->closed = true;
    emit scanningEnded_->fired();
}

void PassScheduler::start() {
    if (loop_) return;
    loop_ = runLoop(this);
}

void PassScheduler::wake() {
    // While a pass runs there is no pause; the loop asks for the pause's length after it.
    if (sleeping_) sleeping_->cancel();
}

QCoro::Task<> PassScheduler::runLoop(QPointer<PassScheduler> scheduler) {
    for (;;) {
        if (!scheduler) co_return;
        // The loop's own request is dropped while another pass runs; it pauses and comes back.
        if (!scheduler->isScanning_) co_await scheduler->runPasses();
        if (!scheduler) co_return;
        // Asked after the pass, so a pass that ends while the panel is open is followed by the short pause.
        Pause pause(scheduler->pause_());
        scheduler->sleeping_ = &pause;
        co_await pause.wait();
    }
}

QCoro::Task<> PassScheduler::request() {
    QPointer self = this;
    if (!isScanning_) {
        co_await runPasses();
        co_return;
    }
    // Whatever asked (a kill, a container action, the refresh button) wants to see the state after it.
    followUpRequested_ = true;
    const std::shared_ptr<Beacon> ended = scanningEnded_;
    const auto patience = bound_() * 2;
    while (!ended->closed && self && self->isScanning_)
        co_await qCoro(ended.get(), &Beacon::fired, patience);
}

QCoro::Task<> PassScheduler::runPasses() {
    QPointer self = this;
    isScanning_ = true;
    emit isScanningChanged(true);
    do {
        followUpRequested_ = false;
        co_await runBoundedPass();
        if (!self) co_return;
    } while (followUpRequested_);
    isScanning_ = false;
    emit isScanningChanged(false);
    emit scanningEnded_->fired();
}

QCoro::Task<> PassScheduler::runBoundedPass() {
    QPointer self = this;
    const quint64 generation = ++generation_;
    const auto end = std::make_shared<Beacon>();
    pass_(generation).then([end] {
        end->closed = true;
        emit end->fired();
    });
    if (!end->closed) {
        // A precise timer: the coarse one behind a signal's time-out fires up to 5 % early.
        QTimer limit;
        limit.setTimerType(Qt::PreciseTimer);
        limit.setSingleShot(true);
        QObject::connect(&limit, &QTimer::timeout, end.get(), &Beacon::fired);
        limit.start(bound_());
        co_await qCoro(end.get(), &Beacon::fired);
    }
    if (!self || end->closed) co_return;
    // Something below ignored its own bound. The pass may still finish; its number is stale by then.
    ++generation_;
    emit abandoned();
}
