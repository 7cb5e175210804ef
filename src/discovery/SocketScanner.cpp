#include "SocketScanner.h"

#include "LsofScanner.h"
#include "ProcessQueries.h"
#include "ProcessSignal.h"
#include "SocketHolders.h"
#include "TextParsing.h"

#include <QCoroFuture>
#include <QFile>
#include <QMap>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <charconv>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

namespace {
std::optional<quint64> socketInode(const char* link, ssize_t length) {
    return SocketHolders::socketLinkInode(std::string_view(link, length > 0 ? size_t(length) : 0));
}

struct Directory {
    DIR* dir;
    ~Directory() {
        if (dir) ::closedir(dir);
    }
};

quint64 ticksPerSecond() {
    static const quint64 ticks = quint64(std::max(1L, ::sysconf(_SC_CLK_TCK)));
    return ticks;
}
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
                out += "\\x7f"; // as lsof prints it (checked with lsof 4.95)
            } else {
                out += c;
            }
        }
    }
    return QString::fromUtf8(out);
}

QList<qint32> readCgroupMembers(const QString& mount, const QString& path) {
    QList<qint32> pids;
    // The root cgroup holds every process that systemd has not placed: no narrowing there.
    if (mount.isEmpty() || path.isEmpty() || path == u"/") return pids;
    const auto text = readProcFile(mount + path + QStringLiteral("/cgroup.procs"));
    if (!text) return pids;
    for (const QByteArray& line : text->split('\n'))
        if (const auto pid = parseDecimal<qint32>(QString::fromLatin1(line)); pid && *pid > 0)
            pids.append(*pid);
    return pids;
}

SocketScanner::SocketScanner(QString procRoot)
    : viewerUid(::geteuid()), procRoot_(std::move(procRoot)),
      procRootPath_(QFile::encodeName(procRoot_).toStdString()) {
    dump = [] { return dumpListeningSockets(); };
    procNetTcp = [root = procRoot_] { return readProcNetTcp(root); };
    cgroupMembers = [this](quint64 id) { return readCgroupMembers(cgroups.mount(), cgroups.path(id)); };
    ticksNow = [] {
        timespec boot{};
        ::clock_gettime(CLOCK_BOOTTIME, &boot);
        return quint64(boot.tv_sec) * ticksPerSecond() +
               quint64(boot.tv_nsec) * ticksPerSecond() / 1000000000;
    };
}

SocketScanner& SocketScanner::shared() {
    static SocketScanner scanner;
    return scanner;
}

std::optional<QList<qint32>> SocketScanner::listProcesses() const {
    QList<qint32> pids;
    const Directory proc{::opendir(QFile::encodeName(procRoot_).constData())};
    if (!proc.dir) return std::nullopt;
    // Listed on every pass: the names are read in place, with no text made of each.
    while (const dirent* entry = ::readdir(proc.dir)) {
        const char* name = entry->d_name;
        if (name[0] < '1' || name[0] > '9') continue; // ".", "self", "sys"…
        const char* end = name + std::strlen(name);
        qint32 pid = 0;
        if (const auto [at, error] = std::from_chars(name, end, pid); error == std::errc{} && at == end)
            pids.append(pid);
    }
    return pids;
}

std::expected<SocketScanner::Process, SocketScanner::WalkFailure> SocketScanner::walk(qint32 pid) const {
    // Another user's descriptors are closed to us: such a process is remembered as holding nothing.
    // Any other failure (out of descriptors or memory for a moment) says nothing about what it holds.
    const QByteArray path =
        QFile::encodeName(procRoot_ + u'/' + QString::number(pid) + QStringLiteral("/fd"));
    const Directory fds{::opendir(path.constData())};
    if (!fds.dir && errno != EACCES && errno != EPERM)
        return std::unexpected(errno == ENOENT || errno == ESRCH ? WalkFailure::gone
                                                                 : WalkFailure::unreadable);
    Process process;
    process.seen = glance(pid, fds.dir ? ::dirfd(fds.dir) : -1).value_or(Glance{});
    process.startTicks = ProcessSignal::startTicks(pid, procRootPath_).value_or(0);
    if (!fds.dir) return process;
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

bool kernelCountsDescriptors() {
    // Linux 6.2 and later give a descriptor folder the number of open descriptors as its size; this
    // process has a few open at any time.
    static const bool counts = [] {
        struct stat status {};
        return ::stat("/proc/self/fd", &status) == 0 && status.st_size > 0;
    }();
    return counts;
}

std::optional<SocketScanner::Glance> SocketScanner::glance(qint32 pid, int fdDirectory) const {
    struct stat status {};
    const QByteArray base = QFile::encodeName(procRoot_ + u'/' + QString::number(pid));
    const int result =
        fdDirectory >= 0 ? ::fstat(fdDirectory, &status) : ::stat((base + "/fd").constData(), &status);
    if (result != 0) return std::nullopt;
    Glance glance{qint64(status.st_size), 0, quint32(status.st_uid)};
    // Where the kernel counts descriptors, none (a kernel thread) is a count like any other.
    if (kernelCountsDescriptors()) return glance;
    // "run time in ns, wait time in ns, time slices": the first moves whenever the process ran.
    const int fd = ::open((base + "/schedstat").constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return glance;
    char text[96];
    const ssize_t n = ::read(fd, text, sizeof text - 1);
    ::close(fd);
    if (n > 0) {
        const QByteArrayView fields(text, n);
        glance.runTime = fields.first(std::max<qsizetype>(0, fields.indexOf(' '))).toULongLong();
    }
    return glance;
}

bool SocketScanner::describe(qint32 pid, Process& process) {
    const QString base = procRoot_ + u'/' + QString::number(pid);
    process.directory = directoryStamp(pid);
    process.program = programStamp(pid);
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

QList<ListeningPort> SocketScanner::unownedRows(const QList<ListeningSocket>& sockets,
                                                const QSet<quint64>& owned) {
    // The IPv4 and IPv6 sockets of one service on one port make one row, as one process's would; the
    // first socket's inode stands for the row.
    QHash<std::pair<std::pair<quint32, quint16>, quint64>, qsizetype> rowOf;
    QList<ListeningPort> rows;
    for (const ListeningSocket& socket : sockets) {
        if (owned.contains(socket.inode)) continue;
        const auto key = std::pair{std::pair{socket.uid, socket.port}, socket.cgroupId};
        if (const auto it = rowOf.constFind(key); it != rowOf.cend()) {
            rows[*it].ipVersions |= socket.version;
            rows[*it].socketInodes.append(socket.inode);
            continue;
        }
        const QString user = userName(socket.uid);
        const QString cgroup = cgroups.path(socket.cgroupId);
        ListeningPort row{
            0, cgroupUnitName(cgroup).value_or(user), user, socket.port, socket.bindAddress, socket.version};
        row.socketInode = socket.inode;
        row.socketInodes = {socket.inode};
        row.cgroup = cgroup;
        row.ownSocket = viewerUid != 0 && socket.uid == viewerUid;
        rowOf.insert(key, rows.size());
        rows.append(std::move(row));
    }
    return rows;
}

std::pair<quint64, qint64> SocketScanner::directoryStamp(qint32 pid) const {
    struct stat status {};
    if (::stat(QFile::encodeName(procRoot_ + u'/' + QString::number(pid)).constData(), &status) != 0)
        return {0, 0};
    return {quint64(status.st_ino), qint64(status.st_ctim.tv_sec) * 1000000000 + status.st_ctim.tv_nsec};
}

bool SocketScanner::stillSame(qint32 pid, Process& process) {
    const auto stamp = directoryStamp(pid);
    if (stamp.first == 0 || stamp != process.directory) {
        // The kernel may also have dropped and rebuilt the folder of the same process.
        if (ProcessSignal::startTicks(pid, procRootPath_) != process.startTicks) return false;
        process.directory = stamp;
    }
    // Exec keeps the PID, the start and the sockets, and changes the name.
    if (programStamp(pid) != process.program) return describe(pid, process);
    return true;
}

std::pair<quint64, quint64> SocketScanner::programStamp(qint32 pid) const {
    struct stat status {};
    if (::stat(
            QFile::encodeName(procRoot_ + u'/' + QString::number(pid) + QStringLiteral("/exe")).constData(),
            &status) != 0)
        return {0, 0};
    return {quint64(status.st_dev), quint64(status.st_ino)};
}

bool SocketScanner::holds(qint32 pid, quint64 inode, int fd) const {
    char link[64];
    const QByteArray path = QFile::encodeName(procRoot_ + u'/' + QString::number(pid) +
                                              QStringLiteral("/fd/") + QString::number(fd));
    const ssize_t n = ::readlink(path.constData(), link, sizeof link);
    return n > 0 && socketInode(link, n) == inode;
}

std::expected<QList<ListeningPort>, QString> SocketScanner::owners(const QList<ListeningSocket>& sockets,
                                                                   const Dump& askAgain) {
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
    // Holders found to hold what they held, once a pass: the search below collects the owners again
    // after each step, and only a process walked since needs a new look.
    QSet<qint32> confirmed;
    bool someUnread = false; // a process whose descriptors could not be read this pass may hold any socket
    auto walkInto = [&](qint32 pid) {
        walked.insert(pid);
        confirmed.remove(pid);
        auto process = walk(pid);
        if (process) {
            processes_.insert(pid, std::move(*process));
            return;
        }
        // Not remembered either way: the next pass walks it again.
        processes_.remove(pid);
        if (process.error() == WalkFailure::unreadable) someUnread = true;
    };
    for (const qint32 pid : pids)
        if (!processes_.contains(pid)) walkInto(pid);

    // Who holds each listening socket, checked: a remembered holder may have closed it or ended and
    // left its PID to a newcomer, which is then walked afresh. A stat of /proc/PID and a look at the
    // descriptor's link say so (a walk of this pass has just read the link); name, user and start are
    // read only for a holder not described yet.
    auto collectOwners = [&] {
        QMap<qint32, QMap<int, quint64>> held; // PID → descriptor → inode, in lsof's listing order
        QList<qint32> stale;
        for (auto it = processes_.begin(); it != processes_.end(); ++it) {
            const qint32 pid = it.key();
            Process& process = *it;
            QMap<int, quint64> fds;
            for (auto fd = process.socketFds.cbegin(); fd != process.socketFds.cend(); ++fd)
                if (listening.contains(fd.key())) fds.insert(fd.value(), fd.key());
            if (fds.isEmpty()) continue;
            if (!confirmed.contains(pid)) {
                const bool same = process.described ? stillSame(pid, process) : describe(pid, process);
                const bool holdsThem =
                    same && (walked.contains(pid) || std::ranges::all_of(fds.asKeyValueRange(), [&](auto fd) {
                                 return holds(pid, fd.second, fd.first);
                             }));
                if (!holdsThem) {
                    stale.append(pid);
                    continue;
                }
                confirmed.insert(pid);
            }
            held.insert(pid, fds);
        }
        return std::pair{held, stale};
    };
    auto [held, stale] = collectOwners();
    for (const qint32 pid : std::as_const(stale))
        walkInto(pid);
    if (!stale.isEmpty()) std::tie(held, stale) = collectOwners();

    // Only root and a socket's own user can find its owner by walking: another user's descriptors are
    // closed to us, so their sockets never cost a walk.
    QHash<quint64, const ListeningSocket*> walkable;
    for (const auto& socket : sockets)
        if (viewerUid == 0 || socket.uid == viewerUid) walkable.insert(socket.inode, &socket);
    auto ownedNow = [&] {
        QSet<quint64> owned;
        for (const auto& fds : std::as_const(held))
            for (const quint64 inode : fds)
                owned.insert(inode);
        return owned;
    };
    auto missing = [&] {
        QList<const ListeningSocket*> unowned;
        const QSet<quint64> owned = ownedNow();
        for (auto it = walkable.cbegin(); it != walkable.cend(); ++it)
            if (!owned.contains(it.key()) && !ownerless_.contains(it.key())) unowned.append(it.value());
        return unowned;
    };
    // A new socket of a process seen before (a server that listens once it has loaded, or opens a
    // second port): the few processes that can have opened it are walked before everyone is. Each
    // step runs only while a socket is still without an owner.
    auto walkSome = [&](const QList<qint32>& candidates, QList<const ListeningSocket*> sought) {
        bool any = false;
        for (const qint32 pid : candidates) {
            if (sought.isEmpty()) break; // the rest need not be looked into
            if (!live.contains(pid) || walked.contains(pid)) continue;
            walkInto(pid);
            any = true;
            if (const auto process = processes_.constFind(pid); process != processes_.cend())
                sought.removeIf(
                    [&](const ListeningSocket* s) { return process->socketFds.contains(s->inode); });
        }
        if (any) std::tie(held, stale) = collectOwners();
        return missing();
    };
    QList<const ListeningSocket*> unowned = missing();
    if (!unowned.isEmpty()) {
        // Those in the cgroup the socket was created in: on a systemd desktop, its app or service alone.
        QSet<quint64> cgroupIds;
        for (const ListeningSocket* socket : std::as_const(unowned))
            if (socket->cgroupId != 0) cgroupIds.insert(socket->cgroupId);
        QList<qint32> members;
        for (const quint64 id : std::as_const(cgroupIds))
            members += cgroupMembers(id);
        unowned = walkSome(members, unowned);
    }
    if (!unowned.isEmpty()) {
        // Processes that started in the last minute come first, changed or not: a dev server listens
        // seconds after it starts, and one that closed its start-up files as it opened the socket has as
        // many descriptors as when it was walked. Then servers that listened before, changed or not: one
        // that accepts connections changes all the time, and one that closed a port and opened another
        // has as many descriptors as it had. Then the older processes that changed since they were walked
        // (their number of descriptors, or where the kernel does not count them, their run time), the
        // sockets' users first. The users' other processes are no narrowing at all for root: they wait
        // for the whole walk.
        QSet<quint32> users;
        for (const ListeningSocket* socket : std::as_const(unowned))
            users.insert(socket->uid);
        // By its start, not by when this scanner first saw it: at the program's first look every
        // process is new to it, and walking them all first would be the whole walk by another name.
        const quint64 ticks = ticksNow();
        const quint64 minuteAgo = ticks - std::min(ticks, 60 * ticksPerSecond());
        auto young = [&](const Process& process) { return process.startTicks >= minuteAgo; };
        auto walkInOrder = [&](QList<std::pair<qint64, qint32>> step) { // descriptors, PID
            // Those with the fewest descriptors first: they cost the least to list.
            std::sort(step.begin(), step.end());
            QList<qint32> pidsInOrder;
            for (const auto& [count, pid] : std::as_const(step))
                pidsInOrder.append(pid);
            unowned = walkSome(pidsInOrder, unowned);
        };
        auto walkChanged = [&] {
            QList<std::pair<qint64, qint32>> changedOfUsers, changed;
            for (auto it = processes_.cbegin(); it != processes_.cend(); ++it) {
                if (walked.contains(it.key()) || it->described || young(*it)) continue;
                const auto now = glance(it.key());
                if (!now) continue;
                const bool differs = kernelCountsDescriptors() ? now->fdCount != it->seen.fdCount
                                                               : now->runTime != it->seen.runTime;
                if (differs)
                    (users.contains(now->uid) ? changedOfUsers : changed).append({now->fdCount, it.key()});
            }
            for (auto* step : {&changedOfUsers, &changed})
                if (!unowned.isEmpty()) walkInOrder(*step);
        };
        QList<std::pair<qint64, qint32>> recent, servers;
        for (auto it = processes_.cbegin(); it != processes_.cend(); ++it) {
            if (walked.contains(it.key())) continue;
            if (it->described)
                servers.append({it->seen.fdCount, it.key()});
            else if (young(*it))
                recent.append({it->seen.fdCount, it.key()});
        }
        walkInOrder(recent);
        if (!unowned.isEmpty()) walkInOrder(servers);
        if (!unowned.isEmpty()) walkChanged();
    }
    QSet<quint64> closed; // gone since the dump: neither looked for nor listed
    if (!unowned.isEmpty()) {
        // A listener that ended since the dump (a test server, a restart) is nobody's for a moment: ask
        // the kernel again before looking through everyone for it.
        if (const auto again =
                askAgain ? askAgain() : std::expected<QList<ListeningSocket>, QString>(sockets)) {
            QSet<quint64> still;
            for (const auto& socket : *again)
                still.insert(socket.inode);
            for (const ListeningSocket* socket : std::as_const(unowned))
                if (!still.contains(socket->inode)) closed.insert(socket->inode);
            unowned.removeIf([&](const ListeningSocket* socket) { return closed.contains(socket->inode); });
        }
    }
    if (!unowned.isEmpty()) {
        // Still nobody's: walk everyone not walked yet, the sockets' users first, once, and remember what
        // stays without an owner (a socket of a process in another PID namespace, or one being handed
        // over) so that it does not cost a whole walk every pass.
        ++wholeWalks_;
        QSet<quint32> users;
        for (const ListeningSocket* socket : std::as_const(unowned))
            users.insert(socket->uid);
        QList<qint32> ofUsers, others;
        for (const qint32 pid : pids) {
            if (walked.contains(pid)) continue;
            const auto now = glance(pid);
            (now && users.contains(now->uid) ? ofUsers : others).append(pid);
        }
        unowned = walkSome(ofUsers + others, unowned);
        if (!someUnread)
            for (const ListeningSocket* socket : std::as_const(unowned))
                ownerless_.insert(socket->inode);
    }
    lastWalkCount_ = int(walked.size());

    const QSet<quint64> owned = ownedNow() + closed;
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
    for (ListeningPort& row : unownedRows(sockets, owned))
        ports.add(std::move(row));
    return std::move(ports).sorted();
}

std::expected<QList<ListeningPort>, QString> SocketScanner::scan() {
    auto sockets = dump();
    if (sockets) return owners(*sockets, dump);
    const QString dumpFailure = sockets.error();
    sockets = procNetTcp();
    if (!sockets) return std::unexpected(QStringLiteral("netlink: %1; %2").arg(dumpFailure, sockets.error()));
    return owners(*sockets, procNetTcp);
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
