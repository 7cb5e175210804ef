#pragma once

#include "DockerClient.h"

#include <QByteArray>
#include <QString>
#include <atomic>
#include <chrono>
#include <expected>
#include <functional>
#include <mutex>

// One answer of a container engine's API.
struct APIResponse {
    long status = 0;
    QByteArray body;
    QByteArray server; // the Server header: "Docker/28.2.2 (linux)", "Libpod/4.3.1 (linux)"
};

// The engine an API answer came from, by its Server header.
ContainerEngine engineOfServer(const QByteArray& server);

// One request to the API on a unix socket, over libcurl; it blocks, so it runs off the interface
// thread. Bounded in time and in the size of the answer: a longer one is a failure, not a cut listing.
std::expected<APIResponse, DockerError> apiRequest(const QString& socketPath, const QByteArray& method,
                                                   const QByteArray& path, std::chrono::milliseconds timeout,
                                                   qsizetype limit = 16 << 20);

// Reads a stream of the API (`GET /events`) line by line until it ends, fails, a line is longer than
// `lineLimit`, or `stop` turns true (at once after `wake`). `connected` is called once the engine has
// answered 200.
class APIStream {
public:
    APIStream() = default;
    ~APIStream();
    APIStream(const APIStream&) = delete;
    APIStream& operator=(const APIStream&) = delete;

    void read(const QString& socketPath, const QByteArray& path, const std::function<void()>& connected,
              const std::function<void(QByteArrayView)>& line, qsizetype lineLimit = 1 << 20);
    // Interrupts a `read` from another thread.
    void wake();
    std::atomic<bool> stop = false;

private:
    std::mutex mutex_; // the handle is made by the reading thread and woken from another
    void* multi_ = nullptr;
};
