/*
 * Keeps one engine's event stream open from a dedicated thread and turns its lines into signals.
 * follow() alternates between a blocking read and pause(); the destructor and lookNow() cut a
 * pause short through flags set under the mutex and a notification.
 */
#include "EngineEvents.h"

#include "EngineEndpoint.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

using namespace std::chrono_literals;

bool isContainerChange(QByteArrayView line) {
    // Podman says "remove" where Docker says "destroy".
    static const QSet<QString> actions{"start", "die", "stop", "destroy", "remove", "pause", "unpause"};
    const QJsonObject event = QJsonDocument::fromJson(line.toByteArray()).object();
    return event.value(u"Type").toString() == u"container" &&
           actions.contains(event.value(u"Action").toString());
}

EngineEvents::EngineEvents(QString socketPath, QObject* parent)
    : QObject(parent), socketPath_(std::move(socketPath)), thread_([this] { follow(); }) {}

EngineEvents::~EngineEvents() {
    {
        // Setting the flag under the mutex keeps it from falling between pause()'s check and its
        // sleep, where the notification would be missed. The wake then ends a blocked read, so
        // that join can return.
        std::lock_guard lock(mutex_);
        stream_.stop = true;
    }
    wakeUp_.notify_all();
    stream_.wake();
    thread_.join();
}

void EngineEvents::lookNow() {
    {
        std::lock_guard lock(mutex_);
        looking_ = true;
    }
    wakeUp_.notify_all();
}

void EngineEvents::pause(std::chrono::seconds pause) {
    std::unique_lock lock(mutex_);
    // A lookNow() made while the stream was being read leaves looking_ set, so the next pause
    // returns at once.
    wakeUp_.wait_for(lock, pause, [this] { return stream_.stop || looking_; });
    looking_ = false;
}

void EngineEvents::follow() {
    // Only what changes a container's ports; the engine filters, so nothing else crosses the socket.
    static const QByteArray path = "/events?filters=%7B%22type%22%3A%5B%22container%22%5D%7D";
    std::chrono::seconds backOff = 1s;
    while (!stream_.stop) {
        if (!isUnixSocket(socketPath_)) {
            pause(longestPause);
            continue;
        }
        stream_.read(
            socketPath_, path,
            [&] {
                backOff = 1s;
                emit connected();
            },
            [&](QByteArrayView line) {
                if (isContainerChange(line)) emit containerChanged();
            });
        if (stream_.stop) break;
        // Also emitted when the connection attempt failed, so lost() can come without a
        // connected() before it.
        emit lost();
        pause(backOff);
        backOff = std::min(backOff * 2, longestPause);
    }
}
