#pragma once

#include <QCoroTask>
#include <QObject>
#include <QTimer>
#include <chrono>

// A pause that another piece of code can end early. Awaiting a plain timer cannot be interrupted; the
// scan loop and the rows' revert timers need exactly that.
class Pause : public QObject {
    Q_OBJECT
public:
    explicit Pause(std::chrono::milliseconds duration, QObject* parent = nullptr);

    // Ends the pause now; does nothing once it has ended.
    void cancel();

    // Completes when the pause ends, at once if it already has.
    QCoro::Task<> wait();

signals:
    void ended();

private:
    void finish();

    QTimer timer_;
    bool ended_ = false;
};
