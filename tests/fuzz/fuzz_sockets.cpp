// The kernel's socket tables: /proc/net/tcp and tcp6, a socket-diagnostics reply, and the cgroup paths
// that name other users' sockets.
#include "FuzzInput.h"
#include "discovery/CgroupPaths.h"
#include "discovery/KernelSockets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes = fuzzBytes(data, size);
    (void)sameTwice([&] { return parseProcNetTcp(bytes, false); });
    (void)sameTwice([&] { return parseProcNetTcp(bytes, true); });
    (void)sameTwice([&] {
        QList<ListeningSocket> sockets;
        const auto verdict = parseSockDiagReply(bytes, sockets);
        return std::pair{verdict, sockets};
    });
    const QString path = QString::fromUtf8(bytes);
    (void)sameTwice([&] { return cgroupUnitName(path); });
    (void)sameTwice([&] { return cgroupNamesEngine(path); });
    return 0;
}
