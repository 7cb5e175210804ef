#include "OwnerSearch.h"

#include <algorithm>
#include <unistd.h>

OwnerSearch::OwnerSearch(SocketScanner& scanner, const QList<ListeningSocket>& sockets,
                         const QList<qint32>& pids)
    : scanner_(scanner), sockets_(sockets), pids_(pids), live_(pids.cbegin(), pids.cend()) {
    for (const auto& socket : sockets) {
        listening_.insert(socket.inode);
        if (scanner.viewerUid == 0 || socket.uid == scanner.viewerUid)
            walkable_.insert(socket.inode, &socket);
    }
    // What the scanner remembers of sockets and processes that are gone is forgotten.
    scanner.ownerless_.intersect(listening_);
    scanner.processes_.removeIf([this](const auto& entry) { return !live_.contains(entry.key()); });
    for (auto it = scanner.processes_.cbegin(); it != scanner.processes_.cend(); ++it)
        if (holdsListening(*it)) holding_.insert(it.key());
}

bool OwnerSearch::holdsListening(const SocketScanner::Process& process) const {
    for (auto fd = process.socketFds.cbegin(); fd != process.socketFds.cend(); ++fd)
        if (listening_.contains(fd.key())) return true;
    return false;
}

void OwnerSearch::walkInto(qint32 pid) {
    walked_.insert(pid);
    confirmed_.remove(pid);
    auto process = scanner_.walk(pid);
    holding_.remove(pid);
    if (process) {
        if (holdsListening(*process)) holding_.insert(pid);
        scanner_.processes_.insert(pid, std::move(*process));
        return;
    }
    // Not remembered either way: the next pass walks it again.
    scanner_.processes_.remove(pid);
    if (process.error() == SocketScanner::WalkFailure::unreadable) someUnread_ = true;
}

void OwnerSearch::walkUnseen() {
    // At the first look every process is unseen, and walking them all is what makes that look as dear
    // as ss. On a systemd machine a listener's cgroup is its app's scope or its service, a few
    // processes; where walking those places every socket, everyone else waits for the next pass, which
    // walks them as it walks any process it has not seen. A holder outside its socket's cgroup (one it
    // was handed) then shows a pass later.
    if (std::exchange(scanner_.firstLook_, false) && placeThroughCgroups()) return;
    for (const qint32 pid : pids_)
        if (!scanner_.processes_.contains(pid) && !walked_.contains(pid)) walkInto(pid);
    // A new process that holds a listener may be a child forked a moment ago that has not yet run a
    // program of its own: it holds every descriptor its parent has. The parent, remembered from before it
    // opened the socket, would never be looked at again once the child is found, so it is looked at too.
    QList<qint32> parents;
    for (const qint32 pid : std::as_const(walked_)) {
        if (!holding_.contains(pid)) continue;
        const auto process = scanner_.processes_.find(pid);
        const qint32 parent =
            process == scanner_.processes_.end() ? 0 : scanner_.origin(pid, *process).parent;
        if (parent > 0 && scanner_.processes_.contains(parent) && !walked_.contains(parent))
            parents.append(parent);
    }
    for (const qint32 parent : std::as_const(parents))
        if (!walked_.contains(parent)) walkInto(parent);
}

bool OwnerSearch::placeThroughCgroups() {
    QSet<quint64> cgroupIds;
    for (const ListeningSocket* socket : std::as_const(walkable_)) {
        const QString path = scanner_.cgroups.path(socket->cgroupId);
        if (path.isEmpty() || cgroupManager(path)) return false;
        cgroupIds.insert(socket->cgroupId);
    }
    QList<qint32> members;
    for (const quint64 id : std::as_const(cgroupIds)) {
        const QList<qint32> some = scanner_.cgroupMembers(id);
        if (some.isEmpty()) return false; // the root cgroup, or one that cannot be read
        members += some;
    }
    for (const qint32 pid : std::as_const(members))
        if (live_.contains(pid) && !walked_.contains(pid)) walkInto(pid);
    collectOwners();
    return missing().isEmpty();
}

QList<qint32> OwnerSearch::collectOwners() {
    // A stat of /proc/PID and a look at the descriptor's link tell whether a holder still holds its
    // sockets (a walk of this pass has just read the link); name, user and start are read only for a
    // holder not described yet.
    held_.clear();
    QList<qint32> stale;
    for (const qint32 pid : std::as_const(holding_)) {
        const auto it = scanner_.processes_.find(pid);
        if (it == scanner_.processes_.end()) continue;
        SocketScanner::Process& process = *it;
        QMap<int, quint64> fds;
        for (auto fd = process.socketFds.cbegin(); fd != process.socketFds.cend(); ++fd)
            if (listening_.contains(fd.key())) fds.insert(fd.value(), fd.key());
        if (fds.isEmpty()) continue;
        if (!confirmed_.contains(pid)) {
            const bool same =
                process.described ? scanner_.stillSame(pid, process) : scanner_.describe(pid, process);
            const bool holdsThem =
                same && (walked_.contains(pid) || std::ranges::all_of(fds.asKeyValueRange(), [&](auto fd) {
                             return scanner_.holds(pid, fd.second, fd.first);
                         }));
            if (!holdsThem) {
                stale.append(pid);
                continue;
            }
            confirmed_.insert(pid);
        }
        held_.insert(pid, fds);
    }
    return stale;
}

void OwnerSearch::confirmHolders() {
    const QList<qint32> stale = collectOwners();
    for (const qint32 pid : stale)
        walkInto(pid);
    if (!stale.isEmpty()) collectOwners();
    unowned_ = missing();
}

QSet<quint64> OwnerSearch::owned() const {
    QSet<quint64> owned;
    for (const auto& fds : held_)
        for (const quint64 inode : fds)
            owned.insert(inode);
    return owned;
}

QList<const ListeningSocket*> OwnerSearch::missing() const {
    QList<const ListeningSocket*> unowned;
    const QSet<quint64> known = owned();
    for (auto it = walkable_.cbegin(); it != walkable_.cend(); ++it)
        if (!known.contains(it.key()) && !scanner_.ownerless_.contains(it.key())) unowned.append(it.value());
    return unowned;
}

void OwnerSearch::walkSome(const QList<qint32>& candidates) {
    QList<const ListeningSocket*> sought = unowned_;
    bool any = false;
    for (const qint32 pid : candidates) {
        if (sought.isEmpty()) break; // the rest need not be looked into
        if (!live_.contains(pid) || walked_.contains(pid)) continue;
        walkInto(pid);
        any = true;
        if (const auto process = scanner_.processes_.constFind(pid); process != scanner_.processes_.cend())
            sought.removeIf([&](const ListeningSocket* s) { return process->socketFds.contains(s->inode); });
    }
    if (any) collectOwners();
    unowned_ = missing();
}

void OwnerSearch::walkFewestFirst(QList<std::pair<qint64, qint32>> step) { // descriptors, PID
    std::sort(step.begin(), step.end());
    QList<qint32> pidsInOrder;
    for (const auto& [count, pid] : std::as_const(step))
        pidsInOrder.append(pid);
    walkSome(pidsInOrder);
}

void OwnerSearch::searchCgroups() {
    // A new socket of a process seen before (a server that listens once it has loaded, or opens a second
    // port): those in the cgroup the socket was created in, on a systemd desktop its app or service alone,
    // are walked before anyone else.
    if (unowned_.isEmpty()) return;
    QSet<quint64> cgroupIds;
    for (const ListeningSocket* socket : std::as_const(unowned_))
        if (socket->cgroupId != 0) cgroupIds.insert(socket->cgroupId);
    QList<qint32> members;
    for (const quint64 id : std::as_const(cgroupIds))
        members += scanner_.cgroupMembers(id);
    walkSome(members);
}

void OwnerSearch::searchLikely() {
    // Processes that started in the last minute come first, changed or not: a dev server listens seconds
    // after it starts, and one that closed its start-up files as it opened the socket has as many
    // descriptors as when it was walked. Then servers that listened before, changed or not: one that
    // accepts connections changes all the time, and one that closed a port and opened another has as many
    // descriptors as it had. Then the older processes that changed since they were walked (their number
    // of descriptors, or where the kernel does not count them, their run time), the sockets' users first.
    // The users' other processes are no narrowing at all for root: they wait for the whole walk.
    if (unowned_.isEmpty()) return;
    QSet<quint32> users;
    for (const ListeningSocket* socket : std::as_const(unowned_))
        users.insert(socket->uid);
    // By its start, not by when this scanner first saw it: at the program's first look every process is
    // new to it, and walking them all first would be the whole walk by another name.
    const quint64 since = minuteAgo();
    const auto young = [&](qint32 pid, SocketScanner::Process& process) {
        return scanner_.origin(pid, process).startTicks >= since;
    };

    QList<std::pair<qint64, qint32>> recent, servers;
    for (auto it = scanner_.processes_.begin(); it != scanner_.processes_.end(); ++it) {
        if (walked_.contains(it.key())) continue;
        if (it->described)
            servers.append({it->seen.fdCount, it.key()});
        else if (young(it.key(), *it))
            recent.append({it->seen.fdCount, it.key()});
    }
    walkFewestFirst(recent);
    if (!unowned_.isEmpty()) walkFewestFirst(servers);
    if (unowned_.isEmpty()) return;

    QList<std::pair<qint64, qint32>> changedOfUsers, changed;
    for (auto it = scanner_.processes_.begin(); it != scanner_.processes_.end(); ++it) {
        if (walked_.contains(it.key()) || it->described || young(it.key(), *it)) continue;
        const auto now = scanner_.glance(it.key());
        if (!now) continue;
        const bool differs =
            kernelCountsDescriptors() ? now->fdCount != it->seen.fdCount : now->runTime != it->seen.runTime;
        if (differs) (users.contains(now->uid) ? changedOfUsers : changed).append({now->fdCount, it.key()});
    }
    for (auto* step : {&changedOfUsers, &changed})
        if (!unowned_.isEmpty()) walkFewestFirst(*step);
}

quint64 OwnerSearch::minuteAgo() const {
    const quint64 ticks = scanner_.ticksNow();
    return ticks - std::min(ticks, 60 * SocketScanner::ticksPerSecond());
}

void OwnerSearch::searchHandedOver() {
    // Root's eyes see every holder already; and most passes have none of this to look for.
    const quint32 viewer = scanner_.viewerUid;
    if (viewer == 0) return;
    const QSet<quint64> known = owned();
    if (std::none_of(sockets_.cbegin(), sockets_.cend(), [&](const ListeningSocket& socket) {
            return socket.uid != viewer && !known.contains(socket.inode);
        }))
        return;
    const quint64 since = minuteAgo();
    // The program's own descriptors change with every pass it makes, and nothing hands it a listener.
    const qint32 self = qint32(::getpid());
    QList<qint32> changed;
    for (auto it = scanner_.processes_.begin(); it != scanner_.processes_.end(); ++it) {
        if (walked_.contains(it.key()) || it->seen.uid != viewer || it.key() == self) continue;
        if (!it->described && scanner_.origin(it.key(), *it).startTicks < since) continue;
        const auto now = scanner_.glance(it.key());
        if (now &&
            (kernelCountsDescriptors() ? now->fdCount != it->seen.fdCount : now->runTime != it->seen.runTime))
            changed.append(it.key());
    }
    if (changed.isEmpty()) return;
    for (const qint32 pid : std::as_const(changed))
        walkInto(pid);
    collectOwners();
    unowned_ = missing();
}

void OwnerSearch::dropClosed(const SocketScanner::Dump& askAgain) {
    // A listener that ended since the dump (a test server, a restart) is nobody's for a moment: ask the
    // kernel again before looking through everyone for it.
    if (unowned_.isEmpty() || !askAgain) return;
    const auto again = askAgain();
    if (!again) return;
    QSet<quint64> still;
    for (const auto& socket : *again)
        still.insert(socket.inode);
    for (const ListeningSocket* socket : std::as_const(unowned_))
        if (!still.contains(socket->inode)) closed_.insert(socket->inode);
    unowned_.removeIf([&](const ListeningSocket* socket) { return closed_.contains(socket->inode); });
}

void OwnerSearch::searchEveryone() {
    // Still nobody's: walk everyone not walked yet, the sockets' users first, once, and remember what
    // stays without an owner (a socket of a process in another PID namespace, or one being handed over)
    // so that it does not cost a whole walk every pass.
    if (unowned_.isEmpty()) return;
    ++scanner_.wholeWalks_;
    QSet<quint32> users;
    for (const ListeningSocket* socket : std::as_const(unowned_))
        users.insert(socket->uid);
    QList<qint32> ofUsers, others;
    for (const qint32 pid : pids_) {
        if (walked_.contains(pid)) continue;
        const auto now = scanner_.glance(pid);
        (now && users.contains(now->uid) ? ofUsers : others).append(pid);
    }
    walkSome(ofUsers + others);
    if (!someUnread_)
        for (const ListeningSocket* socket : std::as_const(unowned_))
            scanner_.ownerless_.insert(socket->inode);
}

QList<ListeningPort> OwnerSearch::rows() {
    QHash<quint64, const ListeningSocket*> byInode;
    for (const auto& socket : sockets_)
        byInode.insert(socket.inode, &socket);
    PortTable ports;
    for (auto owner = held_.cbegin(); owner != held_.cend(); ++owner) {
        const SocketScanner::Process& process = scanner_.processes_[owner.key()];
        for (const quint64 inode : *owner) {
            const ListeningSocket& socket = *byInode.value(inode);
            if (ports.merge(owner.key(), socket.port, socket.udp, socket.version)) continue;
            ListeningPort row{owner.key(),        process.command, process.user,      socket.port,
                              socket.bindAddress, socket.version,  process.startTicks};
            row.udp = socket.udp;
            // Where the socket was opened says which unit it belongs to (a service's, or its manager's
            // for a socket unit).
            if (socket.cgroupId != 0) row.cgroup = scanner_.cgroups.path(socket.cgroupId);
            ports.add(std::move(row));
        }
    }
    for (ListeningPort& row : scanner_.unownedRows(sockets_, owned() + closed_))
        ports.add(std::move(row));
    return std::move(ports).sorted();
}
