/*
 * Gives port records their hash and order, and gathers a scan's records through an index from key
 * to list position: merge first, add when it returns false, sorted last.
 */
#include "ListeningPort.h"

#include <algorithm>

size_t qHash(const ListeningPort& port, size_t seed) {
    return qHashMulti(seed, port.pid, port.processName, port.user, port.port, port.bindAddress,
                      int(port.ipVersions.toInt()), port.startTicks, port.socketInode, port.cgroup, port.udp);
}

bool portOrder(const ListeningPort& a, const ListeningPort& b) {
    if (a.port != b.port) return a.port < b.port;
    // The protocols differ here, so b being UDP means a is TCP and goes first.
    if (a.udp != b.udp) return b.udp;
    return a.pid < b.pid;
}

void sortPorts(QList<ListeningPort>& ports) {
    std::stable_sort(ports.begin(), ports.end(), portOrder);
}

bool PortTable::merge(qint32 pid, quint16 port, bool udp, IPVersions versions) {
    const auto it = indexByKey_.constFind({{pid, port}, udp});
    if (it == indexByKey_.cend()) return false;
    ports_[*it].ipVersions |= versions;
    return true;
}

void PortTable::add(ListeningPort record) {
    // The size before the append is the new record's position.
    indexByKey_.insert({{record.pid, record.port}, record.udp}, ports_.size());
    ports_.append(std::move(record));
}

QList<ListeningPort> PortTable::sorted() && {
    // Sorting leaves the positions in indexByKey_ stale.
    sortPorts(ports_);
    return std::move(ports_);
}
