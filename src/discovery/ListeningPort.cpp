/*
 * Hashes and orders port records, and gathers a scan's records under their PID and port, using a
 * hash from that pair to a list position so that repeats are found without a search.
 */
#include "ListeningPort.h"

#include <algorithm>

// Covers the same fields as the defaulted operator==; a field added to one must suit the other,
// since equal records must hash alike.
size_t qHash(const ListeningPort& port, size_t seed) {
    return qHashMulti(seed, port.pid, port.processName, port.user, port.port, port.bindAddress,
                      int(port.ipVersions.toInt()), port.startTicks, port.socketInode, port.cgroup);
}

bool portOrder(const ListeningPort& a, const ListeningPort& b) {
    return a.port != b.port ? a.port < b.port : a.pid < b.pid;
}

void sortPorts(QList<ListeningPort>& ports) {
    // Stable, so records that tie on port and PID, such as those with PID 0, keep their order.
    std::stable_sort(ports.begin(), ports.end(), portOrder);
}

bool PortTable::merge(qint32 pid, quint16 port, IPVersions versions) {
    const auto it = indexByKey_.constFind({pid, port});
    if (it == indexByKey_.cend()) return false;
    ports_[*it].ipVersions |= versions;
    return true;
}

void PortTable::add(ListeningPort record) {
    // The size before the append is the index the record is about to take.
    indexByKey_.insert({record.pid, record.port}, ports_.size());
    ports_.append(std::move(record));
}

// Sorting makes the stored positions stale and the list is moved out, so the table is spent
// afterwards; the && makes callers say so with std::move.
QList<ListeningPort> PortTable::sorted() && {
    sortPorts(ports_);
    return std::move(ports_);
}
