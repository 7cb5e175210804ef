// The kernel's socket tables: /proc/net/tcp and tcp6, a socket-diagnostics reply, and the cgroup paths
// that name other users' sockets.
#include "FuzzInput.h"
#include "discovery/CgroupPaths.h"
#include "discovery/KernelSockets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes = fuzzBytes(data, size);
    (void)parseProcNetTcp(bytes, false);
    (void)parseProcNetTcp(bytes, true);
    QList<ListeningSocket> sockets;
    (void)parseSockDiagReply(bytes, sockets);
    const QString path = QString::fromUtf8(bytes);
    (void)cgroupUnitName(path);
    (void)cgroupNamesEngine(path);
    return 0;
}
