/*
 * Holds the kill state and the copy mark of a row, and ends each passing state with a single-shot
 * timer. The methods that change the kill state go through set(), which emits changed() just when
 * the new state differs from the old. The copy mark has its own flag and timer, so a copy leaves a
 * running kill or confirmation as it is.
 */
#include "RowActions.h"

#include <QRegularExpression>

RowActions::RowActions(QObject* parent) : QObject(parent) {
    for (QTimer* timer : {&revert_, &failure_, &copied_})
        timer->setSingleShot(true);
    connect(&revert_, &QTimer::timeout, this, [this] {
        if (state_.kind == KillState::Case::confirming) set({});
    });
    // start() and arm() leave this timer running, so it can fire when the row is already
    // confirming or killing again; the check keeps it from ending those states.
    connect(&failure_, &QTimer::timeout, this, [this] {
        if (state_.kind == KillState::Case::failed) set({});
    });
    connect(&copied_, &QTimer::timeout, this, [this] {
        justCopied_ = false;
        emit changed(true);
    });
}

std::chrono::milliseconds RowActions::spoken(const QString& text) const {
    const auto words = text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts).size();
    if (words == 0) return std::chrono::milliseconds(0);
    // "Copied address" is 2 words, so (2 + 2) * 500 ms = 2000 ms, which outlasts the default 1200
    // ms of the check mark. An empty text gives 0 above, and the caller's std::max falls back to
    // the set minimum.
    return std::chrono::duration_cast<std::chrono::milliseconds>(timings_.spokenWord * (words + 2));
}

void RowActions::set(KillState state, bool animated) {
    if (state == state_) return;
    state_ = std::move(state);
    emit changed(animated);
}

void RowActions::arm(bool force, bool timed) {
    forceArmed_ = force;
    untimed_ = !timed;
    set({KillState::Case::confirming, {}});
    // Runs even if the row was already confirming and set() changed nothing: arming from the
    // pointer starts the time over, arming from the keyboard stops a time still running.
    if (timed)
        revert_.start(timings_.confirmation);
    else
        revert_.stop();
}

void RowActions::endUntimedConfirmation() {
    if (state_.kind == KillState::Case::confirming && untimed_) set({});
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

void RowActions::failed(QString message, const QString& announcement) {
    set({KillState::Case::failed, std::move(message)});
    failure_.start(std::max(timings_.failure, spoken(announcement)));
}

void RowActions::copied(const QString& announcement) {
    const bool was = std::exchange(justCopied_, true);
    copied_.start(std::max(timings_.copied, spoken(announcement)));
    if (!was) emit changed(true);
}
