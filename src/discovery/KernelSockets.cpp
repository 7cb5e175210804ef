#include "KernelSockets.h"

#include <QFile>
#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <climits>
#include <cstring>
#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <linux/sock_diag.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {
QString errorText(int error) {
    return QString::fromLocal8Bit(strerror(error));
}

// An empty view counts as all zero too, because std::all_of is true for an empty range.
bool allZero(QByteArrayView bytes) {
    return std::all_of(bytes.begin(), bytes.end(), [](char c) { return c == 0; });
}

// The INET_DIAG_CGROUP_ID attribute among those that follow a socket's record (Linux 5.7 and later
// always add it); 0 when it is missing or malformed.
quint64 cgroupAttribute(QByteArrayView attributes) {
    constexpr unsigned short cgroupId = 21; // INET_DIAG_CGROUP_ID, missing from older kernel headers
    while (attributes.size() >= qsizetype(sizeof(rtattr))) {
        rtattr attribute;
        std::memcpy(&attribute, attributes.data(), sizeof attribute);
        // A length of 0 would make the walk stand still, and one beyond the remaining bytes would
        // read past the view, so either ends the search with 0.
        if (attribute.rta_len < sizeof attribute || attribute.rta_len > size_t(attributes.size())) break;
        if (attribute.rta_type == cgroupId && attribute.rta_len >= RTA_LENGTH(sizeof(quint64))) {
            quint64 id;
            // Copied rather than read through a pointer: the value starts 4 bytes into the
            // attribute and need not be aligned for a 64-bit read.
            std::memcpy(&id, attributes.data() + RTA_LENGTH(0), sizeof id);
            return id;
        }
        // Attributes are padded to 4 bytes, so a length of 5 moves on by 8. The last one may come
        // without its padding, hence the test before slicing.
        const qsizetype step = qsizetype(RTA_ALIGN(attribute.rta_len));
        if (step >= attributes.size()) break;
        attributes = attributes.sliced(step);
    }
    return 0;
}

// Ten zero bytes and two 0xff bytes; the IPv4 address is the remaining four of the sixteen.
constexpr char v4MappedPrefix[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, char(0xff), char(0xff)};

// Closes the descriptor on every way out.
struct Socket {
    int fd;
    ~Socket() {
        if (fd >= 0) ::close(fd);
    }
};

std::expected<void, QString> dumpFamily(int family, bool udp, QList<ListeningSocket>& into) {
    // A dump that changed under the kernel's feet is asked for again, a few times at most.
    for (int attempt = 0; attempt < 3; ++attempt) {
        const Socket socket{::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG)};
        if (socket.fd < 0) return std::unexpected(errorText(errno));
        const timeval timeout{2, 0}; // the kernel answers at once; a wait this long means it will not
        ::setsockopt(socket.fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);

        struct {
            nlmsghdr header;
            inet_diag_req_v2 request;
        } message{};
        message.header.nlmsg_len = sizeof message;
        message.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
        message.header.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
        message.header.nlmsg_seq = 1;
        message.request.sdiag_family = quint8(family);
        message.request.sdiag_protocol = udp ? IPPROTO_UDP : IPPROTO_TCP;
        // A UDP socket that is bound and not connected is in the kernel's TCP_CLOSE state.
        message.request.idiag_states = 1u << (udp ? TCP_CLOSE : TCP_LISTEN);
        sockaddr_nl kernel{};
        kernel.nl_family = AF_NETLINK;
        if (::sendto(socket.fd, &message, sizeof message, 0, reinterpret_cast<sockaddr*>(&kernel),
                     sizeof kernel) < 0)
            return std::unexpected(errorText(errno));

        QList<ListeningSocket> found;
        std::vector<char> buffer(64 * 1024);
        for (;;) {
            const ssize_t n = ::recv(socket.fd, buffer.data(), buffer.size(), 0);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) return std::unexpected(errorText(errno));
            const auto progress = parseSockDiagReply(QByteArrayView(buffer.data(), n), found, udp);
            if (!progress) return std::unexpected(progress.error());
            if (*progress == DumpProgress::more) continue;
            if (*progress == DumpProgress::done) {
                into += found;
                return {};
            }
            break; // interrupted: ask again
        }
    }
    return std::unexpected(QStringLiteral("the socket table kept changing during the dump"));
}
} // namespace

ListeningSocket describeSocket(int family, QByteArrayView address, quint16 port, quint64 inode, quint32 uid,
                               quint64 cgroupId, bool udp) {
    ListeningSocket socket{inode, port, {}, IPVersion::v4, uid, cgroupId, udp};
    if (family == AF_INET6 && address.size() == 16 &&
        address.startsWith(QByteArrayView(v4MappedPrefix, 12))) {
        address = address.sliced(12);
        family = AF_INET;
    }
    if (allZero(address)) {
        socket.bindAddress = QStringLiteral("*");
        return socket;
    }
    char text[INET6_ADDRSTRLEN] = {};
    if (family == AF_INET6 && address.size() == 16) {
        ::inet_ntop(AF_INET6, address.data(), text, sizeof text);
        socket.version = IPVersion::v6;
    } else if (address.size() >= 4) {
        ::inet_ntop(AF_INET, address.data(), text, sizeof text);
    }
    socket.bindAddress = QString::fromLatin1(text);
    return socket;
}

std::expected<DumpProgress, QString> parseSockDiagReply(QByteArrayView reply, QList<ListeningSocket>& into,
                                                        bool udp) {
    const char* data = reply.data();
    qsizetype left = reply.size();
    while (left >= qsizetype(sizeof(nlmsghdr))) {
        nlmsghdr header;
        std::memcpy(&header, data, sizeof header);
        if (header.nlmsg_len < sizeof header || header.nlmsg_len > size_t(left))
            return std::unexpected(QStringLiteral("malformed answer from the kernel"));
        if (header.nlmsg_flags & NLM_F_DUMP_INTR) return DumpProgress::interrupted;
        if (header.nlmsg_type == NLMSG_DONE) return DumpProgress::done;
        if (header.nlmsg_type == NLMSG_ERROR) {
            nlmsgerr error{};
            if (header.nlmsg_len >= NLMSG_LENGTH(sizeof error))
                std::memcpy(&error, data + NLMSG_HDRLEN, sizeof error);
            // The kernel sends a negative errno; anything else (INT_MIN cannot even be negated) is no errno.
            if (error.error < 0 && error.error != INT_MIN) return std::unexpected(errorText(-error.error));
            return std::unexpected(error.error ? QStringLiteral("refused (%1)").arg(error.error)
                                               : QStringLiteral("refused"));
        }
        if (header.nlmsg_type == SOCK_DIAG_BY_FAMILY &&
            header.nlmsg_len >= NLMSG_LENGTH(sizeof(inet_diag_msg))) {
            inet_diag_msg message;
            std::memcpy(&message, data + NLMSG_HDRLEN, sizeof message);
            // An unconnected UDP socket on port 0 is not bound to any port yet.
            if (message.idiag_state == (udp ? TCP_CLOSE : TCP_LISTEN) && !(udp && message.id.idiag_sport == 0)) {
                const int family = message.idiag_family;
                const qsizetype size = family == AF_INET6 ? 16 : 4;
                const QByteArrayView attributes(data + NLMSG_HDRLEN + NLMSG_ALIGN(sizeof message),
                                                qsizetype(header.nlmsg_len) - qsizetype(NLMSG_HDRLEN) -
                                                    qsizetype(NLMSG_ALIGN(sizeof message)));
                into.append(describeSocket(
                    family, QByteArrayView(reinterpret_cast<const char*>(message.id.idiag_src), size),
                    ntohs(message.id.idiag_sport), message.idiag_inode, message.idiag_uid,
                    cgroupAttribute(attributes), udp));
            }
        }
        const qsizetype step = qsizetype(NLMSG_ALIGN(header.nlmsg_len));
        if (step >= left) break;
        data += step;
        left -= step;
    }
    return DumpProgress::more;
}

std::expected<QList<ListeningSocket>, QString> dumpListeningSockets() {
    QList<ListeningSocket> sockets;
    for (const bool udp : {false, true})
        for (const int family : {AF_INET, AF_INET6}) {
            const auto dumped = dumpFamily(family, udp, sockets);
            const bool absent =
                !dumped && (dumped.error() == errorText(EAFNOSUPPORT) || dumped.error() == errorText(ENOENT));
            // A kernel without the UDP diagnostics module answers for TCP alone: its UDP table is read.
            if (absent && udp) {
                QFile table(family == AF_INET6 ? QStringLiteral("/proc/net/udp6") : QStringLiteral("/proc/net/udp"));
                if (table.open(QIODevice::ReadOnly)) {
                    sockets += parseProcNetTable(table.readAll(), family == AF_INET6, true);
                    continue;
                }
            }
            // A kernel without IPv6 has no table for it, which is no failure; any other refusal is, so that
            // a missing table never reads as fewer listeners.
            if (!dumped && !(absent && family == AF_INET6)) return std::unexpected(dumped.error());
        }
    return sockets;
}

namespace {
// "0100007F:1F90" of /proc/net/tcp: the address as the kernel's 32-bit words in host order, then the
// port in hexadecimal.
std::optional<std::pair<QByteArray, quint16>> parseHexAddress(QByteArrayView text, bool ipv6) {
    const qsizetype colon = text.indexOf(':');
    const qsizetype digits = ipv6 ? 32 : 8;
    // A missing colon gives -1, which fails this test as well. Past it, the slices below are sure
    // to stay within the text.
    if (colon != digits || text.size() - colon - 1 != 4) return std::nullopt;
    QByteArray address;
    for (qsizetype word = 0; word < digits / 8; ++word) {
        bool ok = false;
        const quint32 value = text.sliced(word * 8, 8).toByteArray().toUInt(&ok, 16);
        if (!ok) return std::nullopt;
        // The kernel printed each word as the number its bytes make in this machine's order.
        address.append(reinterpret_cast<const char*>(&value), 4);
    }
    bool ok = false;
    // The port is printed as a plain number, "1F90" for 8080, so it needs no byte swap.
    const uint port = text.sliced(colon + 1).toByteArray().toUInt(&ok, 16);
    if (!ok || port > 0xffff) return std::nullopt;
    return std::pair{address, quint16(port)};
}
} // namespace

QList<ListeningSocket> parseProcNetTable(QByteArrayView text, bool ipv6, bool udp) {
    QList<ListeningSocket> sockets;
    const QList<QByteArray> lines = text.toByteArray().split('\n');
    for (qsizetype i = 1; i < lines.size(); ++i) { // the first line names the columns
        const QList<QByteArray> fields = lines[i].simplified().split(' ');
        // sl local rem st queues tr:when retrnsmt uid timeout inode
        // 0A: TCP's LISTEN; 07: TCP_CLOSE, which a UDP socket without a peer is in.
        if (fields.size() < 10 || fields[3] != (udp ? "07" : "0A")) continue;
        const auto local = parseHexAddress(fields[1], ipv6);
        bool uidOk = false, inodeOk = false;
        const quint32 uid = fields[7].toUInt(&uidOk);
        const quint64 inode = fields[9].toULongLong(&inodeOk);
        if (!local || !uidOk || !inodeOk || (udp && local->second == 0)) continue;
        sockets.append(describeSocket(ipv6 ? AF_INET6 : AF_INET, local->first, local->second, inode, uid, 0, udp));
    }
    return sockets;
}

std::expected<QList<ListeningSocket>, QString> readProcNetSockets(const QString& procRoot) {
    QList<ListeningSocket> sockets;
    QString failure;
    bool anyRead = false;
    for (const bool udp : {false, true})
        for (const bool ipv6 : {false, true}) {
            QFile file(procRoot + QStringLiteral("/net/") + QLatin1String(udp ? "udp" : "tcp") +
                       QLatin1String(ipv6 ? "6" : ""));
            if (!file.open(QIODevice::ReadOnly)) {
                failure = file.fileName() + QStringLiteral(": ") + file.errorString();
                continue;
            }
            anyRead = true;
            sockets += parseProcNetTable(file.readAll(), ipv6, udp);
        }
    if (!anyRead) return std::unexpected(failure);
    return sockets;
}

std::expected<QList<ListeningSocket>, QString> readListeningSockets() {
    auto dumped = dumpListeningSockets();
    if (dumped) return dumped;
    auto tables = readProcNetSockets(QStringLiteral("/proc"));
    if (tables) return tables;
    return std::unexpected(QStringLiteral("netlink: %1; %2").arg(dumped.error(), tables.error()));
}
