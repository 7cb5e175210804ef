#pragma once

#include "ListeningPort.h"

#include <QByteArrayView>
#include <QList>
#include <QString>
#include <expected>

// A listening socket as the kernel reports it, before its owner is known: a TCP socket in LISTEN, or a
// UDP socket bound to a port and connected to none (what `ss -ul` shows).
struct ListeningSocket {
    quint64 inode = 0; // what the owners' /proc/PID/fd links name as "socket:[inode]"
    quint16 port = 0;
    QString bindAddress; // as lsof prints it: "*" for the wildcard, IPv4-mapped addresses as IPv4
    IPVersion version = IPVersion::v4; // lsof's reading: v6 only for an address it prints in brackets
    quint32 uid = 0;                   // who created the socket
    quint64 cgroupId = 0;              // the cgroup it was created in (0: the kernel did not say)
    bool udp = false;

    bool operator==(const ListeningSocket&) const = default;
};

// The address fields as lsof turns them into its "n" value: the wildcard of either family is "*" and
// counts as v4, an IPv4-mapped IPv6 address is its IPv4 address, any other IPv6 address is v6.
// `address` holds 4 bytes for AF_INET and 16 for AF_INET6, in network order.
ListeningSocket describeSocket(int family, QByteArrayView address, quint16 port, quint64 inode, quint32 uid,
                               quint64 cgroupId = 0, bool udp = false);

// The messages of one NETLINK_SOCK_DIAG dump reply (a buffer of nlmsghdr records) of TCP or of UDP
// sockets, its listeners appended to `into`. Says whether the dump is complete (NLMSG_DONE seen); fails
// with the kernel's error text.
enum class DumpProgress { more, done, interrupted };
std::expected<DumpProgress, QString> parseSockDiagReply(QByteArrayView reply, QList<ListeningSocket>& into,
                                                        bool udp = false);

// Listening TCP and UDP sockets of both families from the kernel's socket-diagnostics interface.
std::expected<QList<ListeningSocket>, QString> dumpListeningSockets();

// One of /proc/net/tcp, tcp6, udp or udp6: its listeners (TCP's LISTEN lines, UDP's unconnected ones
// bound to a port); malformed lines are skipped.
QList<ListeningSocket> parseProcNetTable(QByteArrayView text, bool ipv6, bool udp = false);

// The same from the four tables under `procRoot`; fails when none can be read.
std::expected<QList<ListeningSocket>, QString> readProcNetSockets(const QString& procRoot);

// The listening sockets from the dump, or from /proc/net's tables when the dump is refused; fails with
// both reasons when neither answers.
std::expected<QList<ListeningSocket>, QString> readListeningSockets();
