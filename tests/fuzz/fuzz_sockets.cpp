// The kernel's socket tables: /proc/net/tcp and tcp6, and a socket-diagnostics reply.
#include "FuzzInput.h"
#include "discovery/KernelSockets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes = fuzzBytes(data, size);
    (void)parseProcNetTcp(bytes, false);
    (void)parseProcNetTcp(bytes, true);
    QList<ListeningSocket> sockets;
    (void)parseSockDiagReply(bytes, sockets);
    return 0;
}
