#include "SocketScanner.h"

#include "LsofScanner.h"
#include "ProcessQueries.h"
#include "ProcessSignal.h"
#include "TextParsing.h"

#include <QCoroFuture>
#include <QFile>
#include <QMap>
#include <QtConcurrent/QtConcurrentRun>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

namespace {
// "socket:[12345]" → 12345.
std::optional<quint64> socketInode(const char* link, ssize_t length) {
    constexpr QByteArrayView prefix("socket:[");
    const QByteArrayView text(link, length);
    if (!text.startsWith(prefix) || !text.endsWith(']')) return std::nullopt;
    bool ok = false;
    const quint64 inode = text.sliced(prefix.size(), text.size() - prefix.size() - 1).toULongLong(&ok);
    return ok ? std::optional(inode) : std::nullopt;
}

struct Directory {
    DIR* dir;
    ~Directory() {
        if (dir) ::closedir(dir);
    }
};
} // namespace

QString lsofCommandText(const QByteArray& command) {
    QByteArray out;
    for (const char c : command) {
        switch (c) {
        case '\b':
            out += "\\b";
            break;
        case '\f':
            out += "\\f";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (uchar(c) < 0x20) {
                out += '^';
                out += char(c + 0x40);
            } else if (c == 0x7f) {
                out += "^?";
            } else {
                out += c;
            }
        }
    }
    return QString::fromUtf8(out);
}

SocketScanner::SocketScanner(QString procRoot)
    : viewerUid(::geteuid()), procRoot_(std::move(procRoot)),
      procRootPath_(QFile::encodeName(procRoot_).toStdString()) {
    dump = [] { return dumpListeningSockets(); };
    procNetTcp = [root = procRoot_] { return readProcNetTcp(root); };
}

SocketScanner& SocketScanner::shared() {
    static SocketScanner scanner;
    return scanner;
}

std::optional<QList<qint32>> SocketScanner::listProcesses() const {
    QList<qint32> pids;
    const Directory proc{::opendir(QFile::encodeName(procRoot_).constData())};
    if (!proc.dir) return std::nullopt;
    while (const dirent* entry = ::readdir(proc.dir))
        if (const auto pid = parseDecimal<qint32>(QString::fromLatin1(entry->d_name)); pid && *pid > 0)
            pids.append(*pid);
    return pids;
}

std::optional<SocketScanner::Process> SocketScanner::walk(qint32 pid) const {
    // Another user's descriptors are closed to us: such a process is remembered as holding nothing.
    const QByteArray path =
        QFile::encodeName(procRoot_ + u'/' + QString::number(pid) + QStringLiteral("/fd"));
    const Directory fds{::opendir(path.constData())};
    if (!fds.dir) {
        if (errno == ENOENT) return std::nullopt; // gone since the listing
        return Process{};
    }
    Process process;
    const int dirFd = ::dirfd(fds.dir);
    char link[64];
    while (const dirent* entry = ::readdir(fds.dir)) {
        if (entry->d_name[0] == '.') continue;
        const ssize_t n = ::readlinkat(dirFd, entry->d_name, link, sizeof link);
        if (n <= 0) continue;
        if (const auto inode = socketInode(link, n))
            process.socketFds.insert(*inode, QByteArrayView(entry->d_name).toInt());
    }
    return process;
}

bool SocketScanner::describe(qint32 pid, Process& process) {
    const QString base = procRoot_ + u'/' + QString::number(pid);
    const auto stat = readProcFile(base + QStringLiteral("/stat"));
    const auto fields = stat ? parseStatFields(*stat) : std::nullopt;
    if (!fields) return false;
    process.startTicks = fields->startTicks;
    process.command = lsofCommandText(fields->command);
    const auto status = readProcFile(base + QStringLiteral("/status"));
    const auto uid = status ? parseStatusUID(*status, 0) : std::nullopt;
    if (uid) process.user = userName(*uid);
    process.described = true;
    return true;
}

QString SocketScanner::userName(quint32 uid) {
    auto name = userNames_.constFind(uid);
    if (name == userNames_.cend()) name = userNames_.insert(uid, userNameForUID(uid));
    return *name;
}

QList<ListeningPort> SocketScanner::unowned(const QList<ListeningSocket>& sockets, const QSet<quint64>& owned) {
    // The IPv4 and IPv6 sockets of one service on one port make one row, as one process's would; the
    // first socket's inode stands for the row.
    QHash<std::pair<std::pair<quint32, quint16>, quint64>, qsizetype> rowOf;
    QList<ListeningPort> rows;
    for (const ListeningSocket& socket : sockets) {
        if (owned.contains(socket.inode)) continue;
        const auto key = std::pair{std::pair{socket.uid, socket.port}, socket.cgroupId};
        if (const auto it = rowOf.constFind(key); it != rowOf.cend()) {
            rows[*it].ipVersions |= socket.version;
            continue;
        }
        const QString user = userName(socket.uid);
        const QString cgroup = cgroups.path(socket.cgroupId);
        ListeningPort row{0, cgroupUnitName(cgroup).value_or(user), user, socket.port, socket.bindAddress,
                          socket.version};
        row.socketInode = socket.inode;
        row.cgroup = cgroup;
        rowOf.insert(key, rows.size());
        rows.append(std::move(row));
    }
    return rows;
}

bool SocketScanner::holds(qint32 pid, quint64 inode, int fd) const {
    char link[64];
    const QByteArray path = QFile::encodeName(procRoot_ + u'/' + QString::number(pid) +
                                              QStringLiteral("/fd/") + QString::number(fd));
    const ssize_t n = ::readlink(path.constData(), link, sizeof link);
    return n > 0 && socketInode(link, n) == inode;
}

std::expected<QList<ListeningPort>, QString> SocketScanner::owners(const QList<ListeningSocket>& sockets) {
    QMutexLocker lock(&mutex_);
    // Without the process list no socket can be given an owner: that is a failure, not an empty machine.
    const auto listed = listProcesses();
    if (!listed)
        return std::unexpected(procRoot_ + QStringLiteral(": ") + QString::fromLocal8Bit(strerror(errno)));
    const QList<qint32>& pids = *listed;
    // A process table without a single process (an empty file system mounted there) cannot be this
    // system's, which runs at least the process reading it: every socket would look ownerless.
    if (pids.isEmpty()) return std::unexpected(procRoot_ + QStringLiteral(" lists no process"));
    QSet<quint64> listening;
    for (const auto& socket : sockets)
        listening.insert(socket.inode);
    ownerless_.intersect(listening);

    const QSet<qint32> live(pids.cbegin(), pids.cend());
    processes_.removeIf([&](const auto& entry) { return !live.contains(entry.key()); });

    QSet<qint32> walked;
    auto walkInto = [&](qint32 pid) {
        walked.insert(pid);
        if (auto process = walk(pid))
            processes_.insert(pid, std::move(*process));
        else
            processes_.remove(pid);
    };
    for (const qint32 pid : pids)
        if (!processes_.contains(pid)) walkInto(pid);

    // Who holds each listening socket, checked: a remembered holder may have closed it or ended and
    // left its PID to a newcomer, which is then walked afresh. Only holders are described (name, user,
    // start), and a holder described in an earlier pass must still have the start it had then.
    auto collectOwners = [&] {
        QMap<qint32, QMap<int, quint64>> held; // PID → descriptor → inode, in lsof's listing order
        QList<qint32> stale;
        for (auto it = processes_.begin(); it != processes_.end(); ++it) {
            const qint32 pid = it.key();
            Process& process = *it;
            bool checked = false;
            for (auto fd = process.socketFds.cbegin(); fd != process.socketFds.cend(); ++fd) {
                if (!listening.contains(fd.key())) continue;
                if (!checked) {
                    checked = true;
                    const bool same = process.described ? ProcessSignal::startTicks(pid, procRootPath_) ==
                                                              process.startTicks
                                                        : describe(pid, process);
                    if (!same) {
                        stale.append(pid);
                        held.remove(pid);
                        break;
                    }
                }
                if (!holds(pid, fd.key(), fd.value())) {
                    stale.append(pid);
                    held.remove(pid);
                    break;
                }
                held[pid].insert(fd.value(), fd.key());
            }
        }
        return std::pair{held, stale};
    };
    auto [held, stale] = collectOwners();
    for (const qint32 pid : std::as_const(stale))
        walkInto(pid);
    if (!stale.isEmpty()) std::tie(held, stale) = collectOwners();

    // Only root and a socket's own user can find its owner by walking: another user's descriptors are
    // closed to us, so their sockets never cost a walk.
    QSet<quint64> walkable;
    for (const auto& socket : sockets)
        if (viewerUid == 0 || socket.uid == viewerUid) walkable.insert(socket.inode);
    auto owned = [&] {
        QSet<quint64> inodes;
        for (const auto& fds : std::as_const(held))
            for (const quint64 inode : fds)
                inodes.insert(inode);
        return inodes;
    };
    if (!(walkable - owned() - ownerless_).isEmpty()) {
        // A socket opened by a process seen before: walk everyone not walked yet, once, and remember what
        // stays without an owner so that it does not cost a whole walk every pass.
        for (const qint32 pid : pids)
            if (!walked.contains(pid)) walkInto(pid);
        std::tie(held, stale) = collectOwners();
        ownerless_ += walkable - owned();
    }
    lastWalkCount_ = int(walked.size());

    QHash<quint64, const ListeningSocket*> byInode;
    for (const auto& socket : sockets)
        byInode.insert(socket.inode, &socket);
    PortTable ports;
    for (auto owner = held.cbegin(); owner != held.cend(); ++owner) {
        const Process& process = processes_[owner.key()];
        for (const quint64 inode : *owner) {
            const ListeningSocket& socket = *byInode.value(inode);
            if (ports.merge(owner.key(), socket.port, socket.version)) continue;
            ports.add({owner.key(), process.command, process.user, socket.port, socket.bindAddress,
                       socket.version, process.startTicks});
        }
    }
    for (ListeningPort& row : unowned(sockets, owned()))
        ports.add(std::move(row));
    return std::move(ports).sorted();
}

std::expected<QList<ListeningPort>, QString> SocketScanner::scan() {
    auto sockets = dump();
    if (!sockets) {
        const QString dumpFailure = sockets.error();
        sockets = procNetTcp();
        if (!sockets)
            return std::unexpected(QStringLiteral("netlink: %1; %2").arg(dumpFailure, sockets.error()));
    }
    return owners(*sockets);
}

namespace {
// lsof names no start time; read it right after, as close to the scan as can be.
QList<ListeningPort> withStartTicks(QList<ListeningPort> ports) {
    for (auto& port : ports)
        port.startTicks = processStartTicks(port.pid).value_or(0);
    return ports;
}
} // namespace

QCoro::Task<std::expected<QList<ListeningPort>, ScanError>> scanSocketPorts() {
    return scanSocketPorts(SocketScanner::shared(), [] { return scanListeningPorts(); });
}

QCoro::Task<std::expected<QList<ListeningPort>, ScanError>> scanSocketPorts(SocketScanner& scanner,
                                                                            PortScan lsof) {
    auto scanning = QtConcurrent::run([&scanner] { return scanner.scan(); });
    const auto scanned = co_await scanning;
    if (scanned) co_return *scanned;

    // lsof answers "nothing" both for an idle machine and for one it cannot see (it reads the same
    // /proc), so only a list with ports in it stands in for the failed scan.
    auto fallback = co_await lsof();
    if (fallback && !fallback->isEmpty()) {
        auto reading = QtConcurrent::run([ports = *fallback] { return withStartTicks(ports); });
        co_return co_await reading;
    }
    const QString fallbackFailure =
        fallback ? QStringLiteral("lsof listed nothing either") : fallback.error().description();
    co_return std::unexpected(ScanError{scanned.error() + QStringLiteral("; ") + fallbackFailure,
                                        ScanError::Case::socketScanFailed});
}
