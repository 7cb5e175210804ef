#pragma once

#include "EngineAPI.h"

#include <QObject>
#include <condition_variable>
#include <mutex>
#include <thread>

// Whether a line of the engine's event stream says a container started, stopped, died, was removed,
// paused or resumed: what changes the ports it publishes.
bool isContainerChange(QByteArrayView line);

// Follows one engine's events on a thread of its own: connects to its socket, reads the stream, and
// says what it sees. When the stream ends it connects again after 1 s, then 2, 4, … up to 30 s; while the
// socket does not exist it looks for it every 30 s, or at once when asked.
class EngineEvents : public QObject {
    Q_OBJECT
public:
    explicit EngineEvents(QString socketPath, QObject* parent = nullptr);
    ~EngineEvents() override;

    // Ends a wait for the socket or for the next try.
    void lookNow();

    static constexpr std::chrono::seconds longestPause{30};

signals:
    // Emitted on the follower's thread; a receiver of the interface thread hears them queued.
    void connected();
    void containerChanged();
    void lost();

private:
    void follow();
    // Waits `pause`, or less when stopped or asked to look.
    void pause(std::chrono::seconds pause);

    const QString socketPath_;
    APIStream stream_;
    std::mutex mutex_;
    std::condition_variable wakeUp_;
    bool looking_ = false;
    std::thread thread_; // last: starts once everything it uses exists
};
