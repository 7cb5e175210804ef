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

// How long the row's passing states last at the least; tests shorten them.
struct RowTimings {
    std::chrono::milliseconds confirmation{3000}; // "Confirm" before it turns back into the kill control
    std::chrono::milliseconds failure{4000};      // a failure message
    std::chrono::milliseconds copied{1200};       // the check mark after a copy
    // A word of an announcement at a slow reading rate (120 words a minute): a failure or copy that is
    // announced lasts at least as long as its sentence takes to speak, and two words more, so that it
    // is still there when the sentence ends.
    std::chrono::milliseconds spokenWord{500};
};

// The states of a row's actions, without the widgets that show them: the kill control (idle, asking
// for confirmation, running, failed) and the check mark after a copy, each passing state ending on its
// own time. A second failure or copy starts its time again. A confirmation asked for from the keyboard
// has no time: it lasts until it is confirmed or ended.
class RowActions : public QObject {
    Q_OBJECT
public:
    explicit RowActions(QObject* parent = nullptr);

    const KillState& state() const { return state_; }
    bool justCopied() const { return justCopied_; }
    // Whether the confirmation was asked for a force kill.
    bool forceArmed() const { return forceArmed_; }
    void setTimings(RowTimings timings) { timings_ = timings; }

    // `timed`: the confirmation turns back by itself (asked for with the pointer, which sees it).
    void arm(bool force, bool timed = true);
    // Ends a confirmation that has no time of its own; any other state stays.
    void endUntimedConfirmation();
    void start();
    void succeeded();
    void cancelled();
    // `announcement` is what is said of it: the state lasts at least as long as that takes to speak.
    void failed(QString message, const QString& announcement = {});
    void copied(const QString& announcement = {});

signals:
    // `animated` is false where the change must show at once (a finished kill is no transition).
    void changed(bool animated);

private:
    void set(KillState state, bool animated = true);
    std::chrono::milliseconds spoken(const QString& text) const;

    KillState state_;
    bool justCopied_ = false;
    bool forceArmed_ = false;
    bool untimed_ = false;
    RowTimings timings_;
    QTimer revert_;
    QTimer failure_;
    QTimer copied_;
};
