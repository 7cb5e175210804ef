#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QString>
#include <chrono>
#include <optional>

// A TCP connection to a port of this machine or its network, by an address's text, on the event loop
// of the thread that makes it. It is a descriptor and two waits: the probes need no more, and Qt's
// network module and its libraries (Kerberos, proxies, name look-ups) were a millisecond of every start.
class TcpConnection {
public:
    TcpConnection() = default;
    TcpConnection(const TcpConnection&) = delete;
    TcpConnection& operator=(const TcpConnection&) = delete;
    ~TcpConnection(); // closes the connection, whatever state it is in

    // The addresses a host names: "localhost" is both loopbacks, IPv4's first; an IPv4 or IPv6
    // address (without brackets) is itself. Names are never looked up: a probe asks no name server.
    struct Address;
    static QList<Address> addressesOf(const QString& host);

    // Connects to the first of `host`'s addresses that takes the connection before `timeout` ends.
    QCoro::Task<bool> connect(QString host, quint16 port, std::chrono::milliseconds timeout);
    // Sends a small request whole, or not at all.
    bool send(const QByteArray& bytes);
    // What arrives within `timeout`: bytes; empty when the peer hung up or the connection failed;
    // nothing when the time ran out first.
    QCoro::Task<std::optional<QByteArray>> receive(std::chrono::milliseconds timeout);

private:
    int fd_ = -1;
};

struct TcpConnection::Address {
    int family; // AF_INET or AF_INET6
    unsigned char bytes[16];
};
