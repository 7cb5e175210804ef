#pragma once

#include <QFile>
#include <QHash>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>

// A container engine's API on a unix socket, as Docker and Podman serve it: HTTP/1.1, one answer per
// request, the listing at GET /containers/json, stop at POST /containers/{id}/stop, and /events as a
// chunked stream that stays open. What it answers is set by the test; every request line is kept.
class StandInEngine : public QObject {
public:
    enum class Listing { answer, hang, huge };

    explicit StandInEngine(QString socketPath, QByteArray server = "Docker/28.2.2 (linux)")
        : socketPath_(std::move(socketPath)), serverHeader_(std::move(server)) {
        connect(&server_, &QLocalServer::newConnection, this, &StandInEngine::accept);
        start();
    }

    // Listens (again) on the socket: an engine that starts or restarts.
    bool start() {
        QFile::remove(socketPath_);
        server_.setSocketOptions(QLocalServer::WorldAccessOption);
        return server_.listen(socketPath_);
    }
    // The engine goes away: every connection closed, the socket removed.
    void stop() {
        server_.close();
        for (const auto& socket : std::as_const(streams_))
            if (socket) socket->abort();
        streams_.clear();
        QFile::remove(socketPath_);
    }

    QByteArray listing = "[]";
    Listing listingMode = Listing::answer;
    QByteArray stopStatus = "204 No Content";
    QByteArray stopBody;
    QList<QByteArray> requests;

    int requestsFor(const QByteArray& prefix) const {
        return int(std::count_if(requests.cbegin(), requests.cend(),
                                 [&](const QByteArray& line) { return line.startsWith(prefix); }));
    }
    int openStreams() const {
        return int(std::count_if(streams_.cbegin(), streams_.cend(), [](const auto& s) {
            return s && s->state() == QLocalSocket::ConnectedState;
        }));
    }
    // One event to every open stream, as the engine writes it: a JSON object and a newline, in a chunk.
    void sendEvent(const QByteArray& json) {
        const QByteArray line = json + '\n';
        for (const auto& socket : std::as_const(streams_))
            if (socket) socket->write(QByteArray::number(line.size(), 16) + "\r\n" + line + "\r\n");
    }
    // Every stream ends mid-way, without the last chunk, as when the engine is killed.
    void cutStreams() {
        for (const auto& socket : std::as_const(streams_))
            if (socket) socket->disconnectFromServer();
        streams_.clear();
    }

private:
    void accept() {
        while (QLocalSocket* socket = server_.nextPendingConnection()) {
            socket->setParent(this);
            connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
                buffers_[socket] += socket->readAll();
                const qsizetype end = buffers_[socket].indexOf("\r\n\r\n");
                if (end < 0) return;
                const QByteArray line = buffers_[socket].left(buffers_[socket].indexOf("\r\n"));
                buffers_[socket].remove(0, end + 4);
                requests.append(line);
                answer(socket, line);
            });
        }
    }

    QByteArray head(const QByteArray& status, const QByteArray& headers) const {
        return "HTTP/1.1 " + status + "\r\nServer: " + serverHeader_ + "\r\nApi-Version: 1.41\r\n" + headers +
               "\r\n";
    }

    void answer(QLocalSocket* socket, const QByteArray& line) {
        const QList<QByteArray> parts = line.split(' ');
        const QByteArray method = parts.value(0), path = parts.value(1);
        if (method == "GET" && path.startsWith("/events")) {
            socket->write(head("200 OK", "Content-Type: application/json\r\nTransfer-Encoding: chunked\r\n"));
            streams_.append(socket);
            return;
        }
        if (method == "GET" && path.startsWith("/containers/json")) {
            if (listingMode == Listing::hang) return;
            if (listingMode == Listing::huge) {
                // 100 MiB announced and sent as fast as the reader takes it.
                socket->write(
                    head("200 OK", "Content-Type: application/json\r\nContent-Length: 104857600\r\n"));
                auto left = std::make_shared<qint64>(100 << 20);
                const QByteArray block(1 << 20, ' ');
                auto more = [socket, left, block] {
                    if (*left > 0 && socket->bytesToWrite() < (4 << 20)) {
                        socket->write(block);
                        *left -= block.size();
                    }
                };
                connect(socket, &QLocalSocket::bytesWritten, socket, more);
                more();
                return;
            }
            reply(socket, "200 OK", listing);
            return;
        }
        if (method == "POST" && path.startsWith("/containers/") && path.endsWith("/stop")) {
            reply(socket, stopStatus, stopBody);
            return;
        }
        reply(socket, "404 Not Found", R"({"message":"page not found"})");
    }

    void reply(QLocalSocket* socket, const QByteArray& status, const QByteArray& body) {
        socket->write(head(status, "Content-Type: application/json\r\nContent-Length: " +
                                       QByteArray::number(body.size()) + "\r\n") +
                      body);
    }

    QString socketPath_;
    QByteArray serverHeader_;
    QLocalServer server_;
    QHash<QLocalSocket*, QByteArray> buffers_;
    QList<QPointer<QLocalSocket>> streams_;
};
