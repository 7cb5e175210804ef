#include "SocketScanner.h"

#include "LsofScanner.h"
#include "OwnerSearch.h"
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
} // namespace

quint64 SocketScanner::ticksPerSecond() {
    static const quint64 ticks = quint64(std::max(1L, ::sysconf(_SC_CLK_TCK)));
    return ticks;
}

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
    const auto text = readWholeFile(mount + path + QStringLiteral("/cgroup.procs"));
    if (!text) return pids;
    for (const QByteArray& line : text->split('\n'))
        if (const auto pid = parseDecimal<qint32>(QString::fromLatin1(line)); pid && *pid > 0)
            pids.append(*pid);
    return pids;
}

SocketScanner::SocketScanner(QString procRoot)
    : viewerUid(::geteuid()), procRoot_(std::move(procRoot)),
      procRootPath_(QFile::encodeName(procRoot_).toStdString()), processList_(procRoot_) {
    dump = [] { return dumpListeningSockets(); };
    procNet = [root = procRoot_] { return readProcNetSockets(root); };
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

const SocketScanner::Process& SocketScanner::origin(qint32 pid, Process& process) const {
    if (std::exchange(process.originRead, true)) return process;
    if (const auto origin = ProcessSignal::origin(pid, procRootPath_)) {
        process.startTicks = origin->startTicks;
        process.parent = origin->parent;
    }
    return process;
}

bool SocketScanner::describe(qint32 pid, Process& process) {
    const QString base = procRoot_ + u'/' + QString::number(pid);
    process.directory = directoryStamp(pid);
    process.program = programStamp(pid);
    const auto stat = readWholeFile(base + QStringLiteral("/stat"));
    const auto fields = stat ? parseStatFields(*stat) : std::nullopt;
    if (!fields) return false;
    process.startTicks = fields->startTicks;
    process.command = lsofCommandText(fields->command);
    const auto status = readWholeFile(base + QStringLiteral("/status"));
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
    QHash<std::pair<std::pair<std::pair<quint32, quint16>, quint64>, bool>, qsizetype> rowOf;
    QList<ListeningPort> rows;
    for (const ListeningSocket& socket : sockets) {
        if (owned.contains(socket.inode)) continue;
        const auto key = std::pair{std::pair{std::pair{socket.uid, socket.port}, socket.cgroupId}, socket.udp};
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
        row.udp = socket.udp;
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
    const auto listed = processList_.now();
    if (!listed)
        return std::unexpected(procRoot_ + QStringLiteral(": ") + QString::fromLocal8Bit(strerror(errno)));
    const QList<qint32>& pids = listed->all;
    // A process table without a single process (an empty file system mounted there) cannot be this
    // system's, which runs at least the process reading it: every socket would look ownerless.
    if (pids.isEmpty()) return std::unexpected(procRoot_ + QStringLiteral(" lists no process"));
    // A PID given out since the last pass is a new process, whatever was remembered of it.
    for (const qint32 pid : listed->started)
        processes_.remove(pid);
    OwnerSearch search(*this, sockets, pids);
    search.walkUnseen();
    search.confirmHolders();
    search.searchCgroups();
    search.searchLikely();
    search.searchHandedOver();
    search.dropClosed(askAgain);
    search.searchEveryone();
    lastWalkCount_ = search.walkedCount();
    return search.rows();
}

std::expected<QList<ListeningPort>, QString> SocketScanner::scan() {
    auto sockets = dump();
    if (sockets) return owners(*sockets, dump);
    const QString dumpFailure = sockets.error();
    sockets = procNet();
    if (!sockets) return std::unexpected(QStringLiteral("netlink: %1; %2").arg(dumpFailure, sockets.error()));
    return owners(*sockets, procNet);
}

namespace {
// lsof names no start time; read it right after, as close to the scan as can be.
QList<ListeningPort> withStartTicks(QList<ListeningPort> ports) {
    for (auto& port : ports)
        port.startTicks = processStartTicks(port.pid).value_or(0);
    return ports;
}
} // namespace

QCoro::Task<std::optional<quint64>> listeningSocketsFingerprint() {
    auto looking = QtConcurrent::run([]() -> std::optional<quint64> {
        const auto sockets = readListeningSockets();
        if (!sockets) return std::nullopt;
        QList<std::pair<quint64, quint32>> seen; // inode; port and protocol
        seen.reserve(sockets->size());
        for (const ListeningSocket& socket : *sockets)
            seen.append({socket.inode, quint32(socket.port) | (socket.udp ? 0x10000u : 0u)});
        std::sort(seen.begin(), seen.end());
        return quint64(qHashRange(seen.cbegin(), seen.cend()));
    });
    co_return co_await looking;
}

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
