#include "ListeningPort.h"

#include <algorithm>

size_t qHash(const ListeningPort& port, size_t seed) {
    return qHashMulti(seed, port.pid, port.processName, port.user, port.port, port.bindAddress,
                      int(port.ipVersions.toInt()));
}

bool portOrder(const ListeningPort& a, const ListeningPort& b) {
    return a.port != b.port ? a.port < b.port : a.pid < b.pid;
}

void sortPorts(QList<ListeningPort>& ports) {
    std::stable_sort(ports.begin(), ports.end(), portOrder);
}
