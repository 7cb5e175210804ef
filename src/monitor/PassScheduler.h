#pragma once

#include "Pause.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

// A signal to wait on that can outlive the object whose work it reports: a coroutine waiting on a
// signal of an object that is deleted would never resume.
class Beacon : public QObject {
    Q_OBJECT
public:
    bool closed = false; // what it reported on is gone; waiters stop waiting

signals:
    void fired();
};

// When passes run: the loop (a pass, then a pause whose length is asked afresh each time), requests from
// outside (one more pass follows a running one, however many requests came), and the bound after which a
// pass that has not ended is abandoned. Each pass has a number; a pass abandoned at its bound finds a
// newer number and must publish nothing. What a pass does is the owner's.
class PassScheduler : public QObject {
    Q_OBJECT
public:
    using Pass = std::function<QCoro::Task<>(quint64 generation)>;
    using Length = std::function<std::chrono::milliseconds()>;

    PassScheduler(Pass pass, Length pause, Length bound, QObject* parent = nullptr);
    ~PassScheduler() override;

    bool isScanning() const { return isScanning_; }
    // Whether the pass with that number is still the one that counts.
    bool isCurrent(quint64 generation) const { return generation == generation_; }

    // A pass now, or, while one runs, one more after it; ends when that pass has ended.
    QCoro::Task<> request();
    // Starts the loop; later calls do nothing.
    void start();
    bool isLooping() const { return loop_.has_value(); }
    // Cuts the running pause short.
    void wake();

signals:
    void isScanningChanged(bool scanning);
    // A pass did not end within the bound and was left behind.
    void abandoned();

private:
    static QCoro::Task<> runLoop(QPointer<PassScheduler> scheduler);
    // Runs passes while requests keep coming; `isScanning` is true throughout.
    QCoro::Task<> runPasses();
    QCoro::Task<> runBoundedPass();

    const Pass pass_;
    const Length pause_;
    const Length bound_;
    bool isScanning_ = false;
    quint64 generation_ = 0;
    bool followUpRequested_ = false;
    // Fired when `isScanning` goes false, and closed with the scheduler.
    std::shared_ptr<Beacon> scanningEnded_ = std::make_shared<Beacon>();
    std::optional<QCoro::Task<>> loop_;
    QPointer<Pause> sleeping_;
};
