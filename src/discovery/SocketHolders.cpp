/*
 * Finds who holds a socket by joining two live views under the proc root: the net tables, which
 * give a socket's port and state, and the descriptor links of the processes, which give the inodes
 * they have open. eachSocket walks the first and anySocket the second, and the queries pass them
 * small callbacks. signalHolders settles the state of the given inodes before it sends anything,
 * then signals the holders, and consults the tables again only if no signal went out. The views
 * can change between steps, which is why it checks again around each signal.
 */
#include "SocketHolders.h"

#include "ProcessSignal.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <csignal>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <string>
#include <sys/syscall.h>
#include <unistd.h>
#include <unordered_set>

namespace SocketHolders {

namespace {
// The whole text must be one number in range, so a directory name such as "12a" does not pass for
// a PID.
template <typename T> bool readNumber(std::string_view text, T& value, int base = 10) {
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    return error == std::errc{} && end == text.data() + text.size() && !text.empty();
}

// Runs of spaces count as one separator. The pieces are views into the line and are valid only as
// long as it is.
std::vector<std::string_view> fields(std::string_view line) {
    std::vector<std::string_view> out;
    while (!line.empty()) {
        const auto start = line.find_first_not_of(' ');
        if (start == std::string_view::npos) break;
        line.remove_prefix(start);
        const auto end = std::min(line.find(' '), line.size());
        out.push_back(line.substr(0, end));
        line.remove_prefix(end);
    }
    return out;
}

} // namespace

std::optional<unsigned long long> socketLinkInode(std::string_view link) {
    constexpr std::string_view prefix = "socket:[";
    unsigned long long inode = 0;
    // For "socket:[12345]", 14 characters long with a prefix of 8, the slice is 5 characters from
    // position 8. The prefix ends in "[", so a link that also ends in "]" has at least 9
    // characters and the length cannot wrap below zero.
    if (!link.starts_with(prefix) || !link.ends_with(']') ||
        !readNumber(link.substr(prefix.size(), link.size() - prefix.size() - 1), inode))
        return std::nullopt;
    return inode;
}

std::optional<SocketTableLine> parseSocketTableLine(std::string_view line, bool udp) {
    // sl local remote st queues tr:when retrnsmt uid timeout inode
    const auto columns = fields(line);
    SocketTableLine socket;
    // The inode is the tenth column because the pairs joined by a colon, such as the two queues,
    // count as one column each.
    if (columns.size() < 10 || !readNumber(columns[9], socket.inode)) return std::nullopt;
    // The port is the hexadecimal part after the last colon: "0100007F:1F90" gives 8080.
    const auto colon = columns[1].rfind(':');
    if (colon == std::string_view::npos || !readNumber(columns[1].substr(colon + 1), socket.localPort, 16))
        return std::nullopt;
    // TCP's LISTEN is 0A; a UDP socket bound to a port and connected to none is in TCP_CLOSE, 07.
    socket.listens = udp ? columns[3] == "07" && socket.localPort != 0 : columns[3] == "0A";
    return socket;
}

namespace {
// The socket inodes of the process's descriptors, one by one, until `found` says stop.
template <typename Found> bool anySocket(int pid, std::string_view procRoot, Found found) {
    const std::string path = std::string(procRoot) + "/" + std::to_string(pid) + "/fd";
    DIR* fds = ::opendir(path.c_str());
    // A process that has ended, or whose descriptors the caller may not list, counts as holding
    // nothing.
    if (!fds) return false;
    bool any = false;
    char link[64];
    while (!any) {
        const dirent* entry = ::readdir(fds);
        if (!entry) break;
        if (entry->d_name[0] == '.') continue;
        // readlinkat adds no terminator, so the view is built from the returned length, and a
        // failure becomes an empty view that names no inode. A socket link with a 20-digit inode
        // takes 29 bytes and fits.
        const ssize_t n = ::readlinkat(::dirfd(fds), entry->d_name, link, sizeof link);
        if (const auto inode = socketLinkInode(std::string_view(link, n > 0 ? size_t(n) : 0)))
            any = found(*inode);
    }
    ::closedir(fds);
    return any;
}

bool holds(int pid, unsigned long long inode, std::string_view procRoot) {
    return anySocket(pid, procRoot, [inode](unsigned long long held) { return held == inode; });
}

// Every line of the TCP and UDP tables: inode, local port, and whether the socket listens.
template <typename Visit> void eachSocket(std::string_view procRoot, Visit visit) {
    for (const char* table : {"/net/tcp", "/net/tcp6", "/net/udp", "/net/udp6"}) {
        // A table that cannot be opened, such as tcp6 without IPv6, yields no lines.
        std::ifstream file(std::string(procRoot) + table);
        std::string line;
        std::getline(file, line); // the column names
        // Character 5 of the table name is the one after "/net/", so "u" marks the two UDP tables.
        while (std::getline(file, line))
            if (const auto socket = parseSocketTableLine(line, table[5] == 'u'))
                visit(socket->inode, socket->localPort, socket->listens);
    }
}
} // namespace

SocketState socketState(unsigned long long inode, unsigned port, std::string_view procRoot) {
    SocketState state = SocketState::absent;
    eachSocket(procRoot, [&](unsigned long long lineInode, unsigned localPort, bool listens) {
        // Once a line has matched as listening, no later line can downgrade it, while "other" can
        // still be raised to listening.
        if (lineInode != inode || state == SocketState::listening) return;
        state = listens && localPort == port ? SocketState::listening : SocketState::other;
    });
    return state;
}

bool holdsListener(int pid, std::string_view procRoot) {
    // Collected up front so that the tables are read once, not once for each descriptor.
    std::unordered_set<unsigned long long> listening;
    eachSocket(procRoot, [&](unsigned long long inode, unsigned, bool listens) {
        if (listens) listening.insert(inode);
    });
    return anySocket(pid, procRoot, [&](unsigned long long inode) { return listening.contains(inode); });
}

std::vector<int> holders(unsigned long long inode, std::string_view procRoot) {
    std::vector<int> pids;
    DIR* proc = ::opendir(std::string(procRoot).c_str());
    if (!proc) return pids;
    while (const dirent* entry = ::readdir(proc)) {
        int pid = 0;
        if (readNumber(std::string_view(entry->d_name), pid) && pid > 0 && holds(pid, inode, procRoot))
            pids.push_back(pid);
    }
    ::closedir(proc);
    // readdir promises no order, so the ascending order the header states comes from this sort.
    std::sort(pids.begin(), pids.end());
    return pids;
}

Result signalHolders(const std::vector<unsigned long long>& inodes, unsigned port, int signal) {
    // Only inodes found listening are kept for the second pass. One that belongs to another kind
    // of socket ends the call here, before any signal is sent.
    std::vector<unsigned long long> listening;
    for (const unsigned long long inode : inodes) {
        switch (socketState(inode, port)) {
        case SocketState::absent:
            // Gone, unless a process still holds it: then it is some other socket (a UDP one, say).
            if (!holders(inode).empty()) return {Outcome::notListener};
            break;
        case SocketState::other:
            return {Outcome::notListener};
        case SocketState::listening:
            listening.push_back(inode);
            break;
        }
    }
    int signalled = 0;
    const char* heldBy = nullptr;
    for (const unsigned long long inode : listening) {
        for (const int pid : holders(inode)) {
            if (const char* why = ProcessSignal::systemProcess(pid)) {
                // Remembered so that, if nobody is signalled, the result can say what kind of
                // process holds the socket.
                heldBy = why;
                continue;
            }
            // The pidfd pins the process first; only a process that still holds the socket after that
            // is the one meant.
            const int pidfd = int(::syscall(SYS_pidfd_open, pid, 0));
            if (pidfd < 0) continue; // ended since the look
            const bool meant = holds(pid, inode, "/proc");
            const long sent = meant ? ::syscall(SYS_pidfd_send_signal, pidfd, signal, nullptr, 0) : -1;
            // Saved before close can overwrite it. It means something only if the signal was
            // attempted, hence the test of `meant` first below.
            const int error = errno;
            ::close(pidfd);
            // A process that ended or let go of the socket since it was listed is skipped, not
            // reported as an error.
            if (!meant || (sent != 0 && error == ESRCH)) continue;
            if (sent != 0) return {Outcome::failed, error};
            ++signalled;
        }
    }
    if (signalled > 0) return {Outcome::signalled};
    // With no listening inodes left from the first pass, all_of over the empty list is true and
    // the result is `closed`. Otherwise this look catches sockets that closed while their holders
    // were being sought.
    const bool allClosed = std::all_of(listening.begin(), listening.end(), [port](unsigned long long inode) {
        return socketState(inode, port) == SocketState::absent;
    });
    if (allClosed) return {Outcome::closed};
    return {Outcome::noHolder, 0, heldBy};
}

} // namespace SocketHolders
