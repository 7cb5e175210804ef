#pragma once

#include <QCoreApplication>
#include <QFlags>
#include <QHash>
#include <QHashFunctions>
#include <QList>
#include <QMetaType>
#include <QString>

enum class IPVersion { v4 = 0x1, v6 = 0x2 };
Q_DECLARE_FLAGS(IPVersions, IPVersion)
Q_DECLARE_OPERATORS_FOR_FLAGS(IPVersions)

// One process listening on one TCP port, or bound to one UDP port.
struct ListeningPort {
    qint32 pid = 0;
    QString processName;
    QString user;
    quint16 port = 0;
    QString bindAddress; // "*" for every address, else the numeric address without brackets
    IPVersions ipVersions;
    // The process's start in clock ticks since boot, read when it was scanned (0: not read). A kill checks
    // it, so that a PID taken over by another process since the scan is never signalled.
    quint64 startTicks = 0;
    // A listener whose process this user may not see (another user's) has no PID: the socket is what
    // names it, and a kill goes to whoever holds that socket.
    quint64 socketInode = 0;
    // Every socket of such a row, the first being `socketInode`: its IPv4 and IPv6 ones, and those of
    // other processes sharing the port (SO_REUSEPORT). A kill goes to the holders of them all.
    QList<quint64> socketInodes{};
    // The cgroup the socket was created in, under the cgroup2 mount; empty when unknown.
    QString cgroup{};
    // A socket without a PID that is the viewer's own all the same (its process made itself
    // unreadable: not dumpable, or it dropped privileges without an exec): never another user's.
    bool ownSocket = false;
    bool udp = false;

    // Whether the row names its process; rows of other users' listeners and ports a container publishes
    // with no socket of their own do not.
    bool hasProcess() const { return pid > 0; }
    // A socket whose holder this user cannot see.
    bool hasUnseenHolder() const { return !hasProcess() && socketInode != 0; }
    // Another user's listener: such a socket, not the viewer's own.
    bool isOtherUsers() const { return hasUnseenHolder() && !ownSocket; }
    // Whether a kill has anything to signal: a process, or the holders of another user's socket (found
    // by the administrator's helper; the viewer's own unreadable process cannot be found at all).
    bool canBeEnded() const { return hasProcess() || isOtherUsers(); }

    // The key under which services, probe results, notifications and the selection are filed. A
    // restarted server is a new key either way: a new PID, or a new socket. A UDP port's says so, for a
    // server that holds the same port number in both (a DNS server's 53).
    QString id() const {
        const QString key = hasUnseenHolder() ? u's' + QString::number(socketInode) + u':' + QString::number(port)
                                              : QString::number(pid) + u':' + QString::number(port);
        return udp ? key + QStringLiteral("/udp") : key;
    }

    bool operator==(const ListeningPort&) const = default;
};

size_t qHash(const ListeningPort& port, size_t seed = 0);

// Orders by port, TCP before UDP, then PID, the order every list of ports is kept in.
bool portOrder(const ListeningPort& a, const ListeningPort& b);
void sortPorts(QList<ListeningPort>& ports);

// Collects the records of a scan, one per (PID, port, protocol): a socket on a triple already seen only
// adds its IP versions, the record of the first socket stays as it was.
class PortTable {
public:
    // Adds the versions to a known triple and says so; for a new one the caller adds its record with `add`.
    bool merge(qint32 pid, quint16 port, bool udp, IPVersions versions);
    void add(ListeningPort record);
    // The records sorted by port, then PID.
    QList<ListeningPort> sorted() &&;

private:
    QHash<std::pair<std::pair<qint32, quint16>, bool>, qsizetype> indexByKey_;
    QList<ListeningPort> ports_;
};

// The scan's only error: no source gave a usable answer. `lsofFailed` when lsof was the source that
// failed last, `socketScanFailed` when the kernel's socket tables could not be read and no lsof stood in.
struct ScanError {
    enum class Case { lsofFailed, socketScanFailed };
    QString message;
    Case kind = Case::lsofFailed;

    QString description() const {
        return (kind == Case::lsofFailed ? QCoreApplication::translate("ScanError", "lsof failed: %1")
                                         : QCoreApplication::translate("ScanError", "socket scan failed: %1"))
            .arg(message);
    }
    bool operator==(const ScanError&) const = default;
};

Q_DECLARE_METATYPE(ListeningPort)
