#pragma once

// Finds and signals the processes that hold one listening socket, for a listener whose PID its user
// could not see: the socket (inode and port) is then what names it. Free of Qt, like ProcessSignal, for
// the administrator's helper.

#include <optional>
#include <string_view>
#include <vector>

namespace SocketHolders {

enum class SocketState {
    listening, // a socket with that inode listens on that port (TCP in LISTEN, UDP bound and unconnected)
    other,     // the inode is a TCP or UDP socket, but not one listening on that port
    absent,    // no TCP or UDP socket has that inode (any more)
};

// One socket line of /proc/net/tcp, tcp6, udp or udp6; nothing for the heading or a line that is not one.
struct SocketTableLine {
    unsigned long long inode = 0;
    unsigned localPort = 0;
    bool listens = false;
};
std::optional<SocketTableLine> parseSocketTableLine(std::string_view line, bool udp = false);

// What /proc/net/tcp and tcp6 under `procRoot` say of the socket.
SocketState socketState(unsigned long long inode, unsigned port, std::string_view procRoot = "/proc");

// The inode a descriptor's link names when it is a socket: "socket:[12345]" → 12345.
std::optional<unsigned long long> socketLinkInode(std::string_view link);

// Whether the process holds a listening socket, TCP or UDP, on any port.
bool holdsListener(int pid, std::string_view procRoot = "/proc");

// The processes with a descriptor on the socket, in ascending PID order.
std::vector<int> holders(unsigned long long inode, std::string_view procRoot = "/proc");

enum class Outcome {
    signalled,   // every holder got the signal
    closed,      // the sockets are gone; nothing was signalled
    notListener, // one of them is no listener on that port now (or no TCP or UDP socket); nothing was signalled
    noHolder,    // no process holds them, or only system processes do; nothing was signalled
    failed,      // a signal could not be sent, errno in `error`
};

struct Result {
    Outcome outcome;
    int error = 0;
    // For `noHolder`: what the process that holds them is, when one does ("is the first process of its
    // PID namespace").
    const char* heldBy = nullptr;
};

// Checks that each socket still listens on `port` (or is gone), then signals each process that holds
// one through a pidfd opened before its descriptors are checked, so a PID that changed hands is never
// hit. The sockets are all those of one listener: its IPv4 and IPv6 ones, and those of processes that
// share the port (SO_REUSEPORT). System processes are left alone (see ProcessSignal::systemProcess):
// the init system holds the sockets of units it starts on demand, a container's init those of its own.
Result signalHolders(const std::vector<unsigned long long>& inodes, unsigned port, int signal);

} // namespace SocketHolders
