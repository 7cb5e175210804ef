// The kernel's socket tables: /proc/net/tcp and tcp6 (as the scanner and as the administrator's helper
// read them), a socket-diagnostics reply, and the cgroup paths that name other users' sockets.
#include "FuzzInput.h"
#include "discovery/CgroupPaths.h"
#include "discovery/KernelSockets.h"
#include "discovery/SocketHolders.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes = fuzzBytes(data, size);
    for (const bool udp : {false, true})
        for (const bool ipv6 : {false, true})
            (void)sameTwice([&] { return parseProcNetTable(bytes, ipv6, udp); });
    for (const bool udp : {false, true})
        (void)sameTwice([&] {
            QList<ListeningSocket> sockets;
            const auto verdict = parseSockDiagReply(bytes, sockets, udp);
            return std::pair{verdict, sockets};
        });
    for (const QByteArray& line : bytes.split('\n'))
        for (const bool udp : {false, true})
            (void)sameTwice([&] {
                const auto socket = SocketHolders::parseSocketTableLine(
                    std::string_view(line.constData(), size_t(line.size())), udp);
                return socket ? std::tuple{socket->inode, socket->localPort, socket->listens}
                              : std::tuple{0ULL, 0U, false};
            });
    const QString path = QString::fromUtf8(bytes);
    (void)sameTwice([&] { return cgroupUnitName(path); });
    (void)sameTwice([&] { return cgroupNamesEngine(path); });
    return 0;
}
