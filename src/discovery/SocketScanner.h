#pragma once

#include "CgroupPaths.h"
#include "KernelSockets.h"
#include "ListeningPort.h"
#include "ProcessList.h"

#include <QCoroTask>
#include <QHash>
#include <QMutex>
#include <QSet>
#include <expected>
#include <functional>
#include <string>

// Lists listening TCP and UDP ports by asking the kernel: the sockets from its socket-diagnostics dump
// (or /proc/net/tcp and udp when that is refused), their owners from the "socket:[inode]" links in
// /proc/PID/fd. The records are those lsof would give for the same sockets, and one more for each socket
// whose process this user may not see: another user's listener is named by its user and its cgroup's unit,
// with no PID. Walking every process's descriptors is what makes lsof slow, so the scanner remembers which
// sockets each process holds, keyed by PID (one given out again is another process's), and a pass walks only
// the processes it has not seen; it walks them all, once, only when a socket that could be ours is still
// without an owner after that.
// The first look walks only the listeners' cgroups where that places every socket.
class SocketScanner {
public:
    using Dump = std::function<std::expected<QList<ListeningSocket>, QString>()>;

    explicit SocketScanner(QString procRoot = QStringLiteral("/proc"));

    // The process-wide scanner behind `scanSocketPorts`.
    static SocketScanner& shared();

    // The sources, tried in this order; tests replace them.
    Dump dump;       // default: dumpListeningSockets
    Dump procNet; // default: readProcNetSockets(procRoot)
    // The processes of a cgroup, by its number: the first ones looked into for a new socket's owner.
    // Default: the cgroup's cgroup.procs on the cgroup2 mount; nothing when it cannot be read.
    std::function<QList<qint32>(quint64 cgroupId)> cgroupMembers;
    // Clock ticks since boot, the unit of a process's start in /proc/PID/stat: what tells a process that
    // started a moment ago from an older one. Tests date their fake processes with it.
    std::function<quint64()> ticksNow;

    // One scan: the sockets from the first source that answers, joined with their owners. A socket whose
    // owner cannot be seen (another user's process) is a record without a PID: its user, its unit's name
    // (else the user's), its inode and cgroup. Fails with the sources' reasons when neither answers. Safe
    // to call from any thread; calls are serialised.
    std::expected<QList<ListeningPort>, QString> scan();

    // The join alone, for sockets already read; fails when the process list cannot be read. Before it
    // walks every process for a socket, it asks `askAgain` (the source that answered) whether the
    // socket is still there.
    std::expected<QList<ListeningPort>, QString> owners(const QList<ListeningSocket>& sockets,
                                                        const Dump& askAgain = {});

    // How many processes' descriptor folders the last scan walked.
    int lastWalkCount() const { return lastWalkCount_; }
    // How many scans fell back to walking every process for a socket nothing else could place.
    int wholeWalks() const { return wholeWalks_; }
    // How many scans listed every process in /proc rather than the ones started since.
    int wholeListings() const { return processList_.wholeCount(); }

    // Whose eyes the scan has: only root and the sockets' own user can find their owners by walking.
    quint32 viewerUid;
    // Where the sockets' cgroup numbers are looked up; tests point it elsewhere.
    CgroupPaths cgroups;

private:
    friend class OwnerSearch;
    static quint64 ticksPerSecond();

    // What one stat of /proc/PID/fd tells without listing it: how many descriptors the process has open
    // (Linux 6.2 and later) and whose it is; and, where the kernel does not count them, how long the
    // process has run, from /proc/PID/schedstat. A process that opened a socket since has changed one.
    struct Glance {
        qint64 fdCount = 0;
        quint64 runTime = 0;
        quint32 uid = 0;
    };

    struct Process {
        QHash<quint64, int> socketFds; // inode of every socket it holds → the descriptor number
        Glance seen;                   // as the walk found it
        // Read from /proc/PID/stat only when asked for (see origin): most processes hold no listener,
        // and a search rarely needs to know how young one is.
        bool originRead = false;
        quint64 startTicks = 0; // clock ticks since boot; 0 when it could not be read
        qint32 parent = 0;
        // Read only once it holds a listening socket:
        bool described = false;
        // /proc/PID as it was then: a process that ended and left its PID to another gets a new one.
        std::pair<quint64, qint64> directory{0, 0};
        // The program it runs (device and inode of /proc/PID/exe): another one after an exec.
        std::pair<quint64, quint64> program{0, 0};
        QString command;
        QString user;
    };

    enum class WalkFailure { gone, unreadable };
    std::expected<Process, WalkFailure> walk(qint32 pid) const;
    std::optional<Glance> glance(qint32 pid, int fdDirectory = -1) const;
    // The process with its start and parent, read the first time they are asked for.
    const Process& origin(qint32 pid, Process& process) const;
    bool describe(qint32 pid, Process& process);
    bool holds(qint32 pid, quint64 inode, int fd) const;
    // Whether a described holder is the process that was described: one stat, and the start time read
    // again only when /proc/PID looks different. A process that has run another program since (exec)
    // is described again: its name is the new program's.
    bool stillSame(qint32 pid, Process& process);
    std::pair<quint64, qint64> directoryStamp(qint32 pid) const;
    std::pair<quint64, quint64> programStamp(qint32 pid) const;
    QString userName(quint32 uid);
    // The records of the sockets no visible process holds, one per user, cgroup and port.
    QList<ListeningPort> unownedRows(const QList<ListeningSocket>& sockets, const QSet<quint64>& owned);

    const QString procRoot_;
    const std::string procRootPath_; // the same, for the Qt-free start-time reader
    QMutex mutex_;
    ProcessList processList_;
    QHash<qint32, Process> processes_;
    QSet<quint64> ownerless_;           // listening sockets a whole walk found no owner for
    QHash<quint32, QString> userNames_; // the user database is read once per user, not per process
    bool firstLook_ = true;
    int lastWalkCount_ = 0;
    int wholeWalks_ = 0;
};

// Whether this kernel gives /proc/PID/fd the number of open descriptors as its size (Linux 6.2 on).
bool kernelCountsDescriptors();

// The processes listed in a cgroup's cgroup.procs under the cgroup2 mount; nothing for the root cgroup,
// which holds everything not placed elsewhere, or for one that cannot be read.
QList<qint32> readCgroupMembers(const QString& mount, const QString& path);

// lsof's way of printing a command name: control characters escaped ("\t", "^A"), the rest as it is.
QString lsofCommandText(const QByteArray& command);

// A number that changes whenever the set of listening sockets does: one dump of the kernel's tables
// (/proc/net's when that is refused), no process looked at, off the interface thread. Nothing when
// neither can be read.
QCoro::Task<std::optional<quint64>> listeningSocketsFingerprint();

using PortScan = std::function<QCoro::Task<std::expected<QList<ListeningPort>, ScanError>>()>;

// The default main scan on Linux: the kernel's socket tables, with lsof standing in when the scanner
// fails, but only with ports to show. Runs off the interface thread.
QCoro::Task<std::expected<QList<ListeningPort>, ScanError>> scanSocketPorts();
// The same over a given scanner and stand-in.
QCoro::Task<std::expected<QList<ListeningPort>, ScanError>> scanSocketPorts(SocketScanner& scanner,
                                                                            PortScan fallback);
