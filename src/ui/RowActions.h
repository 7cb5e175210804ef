#pragma once

#include <QObject>
#include <QString>
#include <QTimer>
#include <chrono>

// Where a row's destructive control stands.
struct KillState {
    enum class Case { idle, confirming, killing, failed };
    Case kind = Case::idle;
    QString message; // for `failed`
    bool operator==(const KillState&) const = default;
};

// How long the row's passing states last; tests shorten them.
struct RowTimings {
    std::chrono::milliseconds confirmation{3000}; // "Confirm" before it turns back into the kill control
    std::chrono::milliseconds failure{4000};      // a failure message
    std::chrono::milliseconds copied{1200};       // the check mark after a copy
};

// The states of a row's actions, without the widgets that show them: the kill control (idle, asking
// for confirmation, running, failed) and the check mark after a copy, each passing state ending on its
// own time. A second failure or copy starts its time again.
class RowActions : public QObject {
    Q_OBJECT
public:
    explicit RowActions(QObject* parent = nullptr);

    const KillState& state() const { return state_; }
    bool justCopied() const { return justCopied_; }
    // Whether the confirmation was asked for a force kill.
    bool forceArmed() const { return forceArmed_; }
    void setTimings(RowTimings timings) { timings_ = timings; }

    void arm(bool force);
    void start();
    void succeeded();
    void cancelled();
    void failed(QString message);
    void copied();

signals:
    // `animated` is false where the change must show at once (a finished kill is no transition).
    void changed(bool animated);

private:
    void set(KillState state, bool animated = true);

    KillState state_;
    bool justCopied_ = false;
    bool forceArmed_ = false;
    RowTimings timings_;
    QTimer revert_;
    QTimer failure_;
    QTimer copied_;
};
