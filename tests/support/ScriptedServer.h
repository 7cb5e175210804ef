#pragma once

#include <QHash>
#include <QTcpServer>
#include <QTcpSocket>

// A real TCP server on loopback that answers each connection with a fixed reply: an HTTP response once
// the request has arrived, a banner as soon as the client connects, nothing at all, or a hang-up.
class ScriptedServer : public QTcpServer {
public:
    enum class Mode { http, banner, silent, hangUp };

    ScriptedServer(Mode mode, QByteArray reply = {}) : mode_(mode), reply_(std::move(reply)) {
        connect(this, &QTcpServer::newConnection, this, &ScriptedServer::accept);
    }
    QList<QByteArray> requestLines;

private:
    void accept() {
        while (QTcpSocket* socket = nextPendingConnection()) {
            socket->setParent(this);
            if (mode_ == Mode::hangUp) {
                socket->close();
                continue;
            }
            if (mode_ == Mode::banner) socket->write(reply_);
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
                buffer_[socket] += socket->readAll();
                if (mode_ != Mode::http || !buffer_[socket].contains("\r\n\r\n")) return;
                requestLines.append(buffer_[socket].left(buffer_[socket].indexOf("\r\n")));
                socket->write(reply_);
                socket->disconnectFromHost();
            });
        }
    }

    Mode mode_;
    QByteArray reply_;
    QHash<QTcpSocket*, QByteArray> buffer_;
};

inline QByteArray response(const QByteArray& status, const QByteArray& headers = {}) {
    return "HTTP/1.1 " + status + "\r\nContent-Length: 0\r\n" + headers + "\r\n";
}
