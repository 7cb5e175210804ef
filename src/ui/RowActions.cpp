/*
 * Holds what a row is doing as one kill state and one copy flag, and emits changed() when either
 * differs. Kill-state changes go through set(), which drops repeats. Single-shot timers end the
 * passing states; a timer may fire after the row has moved on, so the two kill timers first check
 * that their state still stands.
 */
#include "RowActions.h"

RowActions::RowActions(QObject* parent) : QObject(parent) {
    for (QTimer* timer : {&revert_, &failure_, &copied_})
        timer->setSingleShot(true);
    connect(&revert_, &QTimer::timeout, this, [this] {
        if (state_.kind == KillState::Case::confirming) set({});
    });
    connect(&failure_, &QTimer::timeout, this, [this] {
        if (state_.kind == KillState::Case::failed) set({});
    });
    connect(&copied_, &QTimer::timeout, this, [this] {
        justCopied_ = false;
        emit changed(true);
    });
}

void RowActions::set(KillState state, bool animated) {
    if (state == state_) return;
    state_ = std::move(state);
    emit changed(animated);
}

void RowActions::arm(bool force) {
    forceArmed_ = force;
    set({KillState::Case::confirming, {}});
    revert_.start(timings_.confirmation);
}

void RowActions::start() {
    revert_.stop();
    set({KillState::Case::killing, {}});
}

void RowActions::succeeded() {
    set({}, false);
}

void RowActions::cancelled() {
    set({});
}

void RowActions::failed(QString message) {
    set({KillState::Case::failed, std::move(message)});
    // Restarts even if set() dropped an identical failure, so a repeated message stays its full
    // time.
    failure_.start(timings_.failure);
}

void RowActions::copied() {
    const bool was = std::exchange(justCopied_, true);
    copied_.start(timings_.copied);
    if (!was) emit changed(true);
}
