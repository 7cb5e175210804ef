#include "SocketScanner.h"

#include "LsofScanner.h"
#include "ProcessQueries.h"
#include "TextParsing.h"

#include <QCoroFuture>
#include <QFile>
#include <QMap>
#include <QtConcurrent/QtConcurrentRun>
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

namespace {
std::optional<QByteArray> readWhole(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) return std::nullopt;
    return file.readAll();
}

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
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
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

SocketScanner::SocketScanner(QString procRoot) : procRoot_(std::move(procRoot)) {
    dump = [] { return dumpListeningSockets(); };
    procNetTcp = [root = procRoot_] { return readProcNetTcp(root); };
}

SocketScanner& SocketScanner::shared() {
    static SocketScanner scanner;
    return scanner;
}

QList<qint32> SocketScanner::listProcesses() const {
    QList<qint32> pids;
    const Directory proc{::opendir(QFile::encodeName(procRoot_).constData())};
    if (!proc.dir) return pids;
    while (const dirent* entry = ::readdir(proc.dir))
        if (const auto pid = parseDecimal<qint32>(QString::fromLatin1(entry->d_name)); pid && *pid > 0)
            pids.append(*pid);
    return pids;
}

std::optional<SocketScanner::Process> SocketScanner::walk(qint32 pid) const {
    const QString base = procRoot_ + u'/' + QString::number(pid);
    const auto stat = readWhole(base + QStringLiteral("/stat"));
    const auto fields = stat ? parseStatFields(*stat) : std::nullopt;
    if (!fields) return std::nullopt; // gone since the listing
    Process process;
    process.startTicks = fields->startTicks;
    process.command = lsofCommandText(fields->command);
    const auto status = readWhole(base + QStringLiteral("/status"));
    const auto uid = status ? parseStatusUID(*status, 0) : std::nullopt;
    process.user = uid ? userNameForUID(*uid) : QString();

    // Another user's descriptors are closed to us: such a process is remembered as holding nothing.
    const Directory fds{::opendir(QFile::encodeName(base + QStringLiteral("/fd")).constData())};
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

bool SocketScanner::stillHolds(qint32 pid, const Process& process, quint64 inode, int fd) const {
    const QString base = procRoot_ + u'/' + QString::number(pid);
    const auto stat = readWhole(base + QStringLiteral("/stat"));
    const auto fields = stat ? parseStatFields(*stat) : std::nullopt;
    if (!fields || fields->startTicks != process.startTicks) return false;
    char link[64];
    const ssize_t n = ::readlink(QFile::encodeName(base + QStringLiteral("/fd/") + QString::number(fd)).constData(),
                                 link, sizeof link);
    return n > 0 && socketInode(link, n) == inode;
}

QList<ListeningPort> SocketScanner::owners(const QList<ListeningSocket>& sockets) {
    QMutexLocker lock(&mutex_);
    QSet<quint64> listening;
    for (const auto& socket : sockets)
        listening.insert(socket.inode);
    ownerless_.intersect(listening);

    const QList<qint32> pids = listProcesses();
    const QSet<qint32> live(pids.cbegin(), pids.cend());
    processes_.removeIf([&](const auto& entry) { return !live.contains(entry.key()); });

    int walked = 0;
    auto walkInto = [&](qint32 pid) {
        ++walked;
        if (auto process = walk(pid))
            processes_.insert(pid, std::move(*process));
        else
            processes_.remove(pid);
    };
    for (const qint32 pid : pids)
        if (!processes_.contains(pid)) walkInto(pid);

    // Who holds each listening socket, checked: a remembered holder may have closed it or ended and
    // left its PID to a newcomer, which is then walked afresh.
    auto collectOwners = [&] {
        QMap<qint32, QMap<int, quint64>> held; // PID → descriptor → inode, in lsof's listing order
        QList<qint32> stale;
        for (auto it = processes_.cbegin(); it != processes_.cend(); ++it)
            for (auto fd = it->socketFds.cbegin(); fd != it->socketFds.cend(); ++fd) {
                if (!listening.contains(fd.key())) continue;
                if (stillHolds(it.key(), *it, fd.key(), fd.value()))
                    held[it.key()].insert(fd.value(), fd.key());
                else
                    stale.append(it.key());
            }
        return std::pair{held, stale};
    };
    auto [held, stale] = collectOwners();
    for (const qint32 pid : std::as_const(stale))
        walkInto(pid);
    if (!stale.isEmpty()) std::tie(held, stale) = collectOwners();

    auto ownerlessNow = [&] {
        QSet<quint64> owned;
        for (const auto& fds : std::as_const(held))
            for (const quint64 inode : fds)
                owned.insert(inode);
        return listening - owned - ownerless_;
    };
    if (!ownerlessNow().isEmpty()) {
        // A socket opened by a process seen before: walk everyone, once, and remember what stays
        // without an owner (another user's) so that it does not cost a whole walk every pass.
        for (const qint32 pid : pids)
            walkInto(pid);
        std::tie(held, stale) = collectOwners();
        ownerless_ += ownerlessNow();
    }
    lastWalkCount_ = walked;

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
    auto scanning = QtConcurrent::run([] { return SocketScanner::shared().scan(); });
    const auto scanned = co_await scanning;
    if (scanned) co_return *scanned;

    auto fallback = co_await scanListeningPorts();
    if (fallback) {
        auto reading = QtConcurrent::run([ports = *fallback] { return withStartTicks(ports); });
        co_return co_await reading;
    }
    co_return std::unexpected(ScanError{scanned.error() + QStringLiteral("; ") + fallback.error().description(),
                                        ScanError::Case::socketScanFailed});
}
