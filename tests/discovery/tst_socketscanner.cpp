#include "discovery/KernelSockets.h"
#include "discovery/LsofScanner.h"
#include "discovery/ProcessQueries.h"
#include "discovery/SocketScanner.h"

#include "support/Unprivileged.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <arpa/inet.h>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <linux/netlink.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

Q_DECLARE_METATYPE(ListeningSocket)

namespace {
constexpr auto v4 = IPVersions(IPVersion::v4);
constexpr auto v6 = IPVersions(IPVersion::v6);
constexpr auto both = IPVersion::v4 | IPVersion::v6;

const qint32 ownPid = qint32(QCoreApplication::applicationPid());

// A listening socket of this process, bound as asked; `port` 0 lets the kernel choose.
struct Listener {
    int fd = -1;
    quint16 port = 0;

    Listener(int family, const char* address, quint16 wanted = 0, bool v6only = true) {
        fd = ::socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const int one = 1, off = 0;
        if (family == AF_INET6) ::setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, v6only ? &one : &off, sizeof one);
        sockaddr_storage storage{};
        socklen_t length = 0;
        if (family == AF_INET) {
            auto* a = reinterpret_cast<sockaddr_in*>(&storage);
            a->sin_family = AF_INET;
            a->sin_port = htons(wanted);
            ::inet_pton(AF_INET, address, &a->sin_addr);
            length = sizeof *a;
        } else {
            auto* a = reinterpret_cast<sockaddr_in6*>(&storage);
            a->sin6_family = AF_INET6;
            a->sin6_port = htons(wanted);
            ::inet_pton(AF_INET6, address, &a->sin6_addr);
            length = sizeof *a;
        }
        if (::bind(fd, reinterpret_cast<sockaddr*>(&storage), length) != 0 || ::listen(fd, 4) != 0) {
            ::close(fd);
            fd = -1;
            return;
        }
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&storage), &length);
        port = ntohs(family == AF_INET ? reinterpret_cast<sockaddr_in*>(&storage)->sin_port
                                       : reinterpret_cast<sockaddr_in6*>(&storage)->sin6_port);
    }
    ~Listener() {
        if (fd >= 0) ::close(fd);
    }
    bool ok() const { return fd >= 0; }
};

bool haveIPv6() {
    return Listener(AF_INET6, "::1").ok();
}

std::optional<ListeningPort> find(const QList<ListeningPort>& ports, qint32 pid, quint16 port) {
    for (const auto& p : ports)
        if (p.pid == pid && p.port == port) return p;
    return std::nullopt;
}

QByteArray hexWord(quint32 networkOrder) {
    // /proc/net/tcp prints the 32-bit word as this machine reads its bytes.
    return QByteArray::number(networkOrder, 16).rightJustified(8, '0').toUpper();
}

// A /proc of files the test writes: stat, status and fd links for each process.
struct FakeProc {
    QTemporaryDir dir;

    void process(qint32 pid, const QByteArray& command, quint64 startTicks,
                 QList<std::pair<int, quint64>> fds, bool fdsReadable = true, qint32 parent = 1) {
        const QString base = dir.filePath(QString::number(pid));
        // Another start is another process, with a folder of its own, as the kernel gives it.
        QFile known(base + "/stat");
        if (known.open(QIODevice::ReadOnly) &&
            !known.readAll().contains(" " + QByteArray::number(startTicks) + " "))
            QDir(base).removeRecursively();
        QDir().mkpath(base);
        QFile stat(base + "/stat");
        stat.open(QIODevice::WriteOnly | QIODevice::Truncate);
        stat.write(QByteArray::number(pid) + " (" + command + ") S " + QByteArray::number(parent) +
                   " 1 1 0 -1 4194560 0 0 0 0 0 0 0 0 20 0 1 0 " + QByteArray::number(startTicks) +
                   " 1000 100\n");
        QFile status(base + "/status");
        status.open(QIODevice::WriteOnly | QIODevice::Truncate);
        status.write("Name:\tx\nUid:\t65534\t65534\t65534\t65534\n");
        QFile::setPermissions(base + "/fd",
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QDir(base + "/fd").removeRecursively();
        QFile::remove(base + "/fd");
        QDir().mkpath(base + "/fd");
        if (!fdsReadable) {
            // Closed to another user, as the kernel's are; root reads it as holding nothing.
            QFile::setPermissions(base + "/fd", QFileDevice::Permissions());
            return;
        }
        for (const auto& [fd, inode] : fds)
            ::symlink(QByteArray("socket:[" + QByteArray::number(inode) + "]").constData(),
                      QFile::encodeName(base + "/fd/" + QString::number(fd)).constData());
    }
    void remove(qint32 pid) { QDir(dir.filePath(QString::number(pid))).removeRecursively(); }
};

// The join with a fake /proc that the test has written; its failure ends the test with the reason.
QList<ListeningPort> owned(SocketScanner& scanner, const QList<ListeningSocket>& sockets) {
    scanner.viewerUid = 0; // the fake /proc is seen as root sees it, unless a test says otherwise
    scanner.ticksNow = [] { return 1000; }; // the fake processes (started at 500–700) are a few seconds old
    const auto ports = scanner.owners(sockets);
    if (!ports) qFatal("the join failed: %s", qPrintable(ports.error()));
    return *ports;
}

// The kernel's own answer, cut to the ports a test's servers hold (read when the scanner asks).
SocketScanner::Dump dumpOf(const QSet<quint16>& ports) {
    return [&ports]() -> std::expected<QList<ListeningSocket>, QString> {
        auto sockets = dumpListeningSockets();
        if (sockets) sockets->removeIf([&](const ListeningSocket& s) { return !ports.contains(s.port); });
        return sockets;
    };
}

// A folder's cgroup number as the kernel gives it: its file handle.
quint64 folderId(const QString& path) {
    alignas(file_handle) unsigned char storage[sizeof(file_handle) + 64] = {};
    auto* handle = reinterpret_cast<file_handle*>(storage);
    handle->handle_bytes = 64;
    int mountId = 0;
    if (::name_to_handle_at(AT_FDCWD, QFile::encodeName(path).constData(), handle, &mountId, 0) != 0 ||
        handle->handle_bytes < sizeof(quint64))
        qFatal("no file handle for %s", qPrintable(path));
    quint64 id;
    std::memcpy(&id, handle->f_handle, sizeof id);
    return id;
}

// The next line a child printed.
QByteArray lineFrom(QProcess& child) {
    while (!child.canReadLine())
        if (!child.waitForReadyRead(20000)) return {};
    return child.readLine().trimmed();
}

ListeningSocket socketOn(quint64 inode, quint16 port, QString address = "127.0.0.1") {
    return {inode, port, std::move(address), IPVersion::v4, 65534};
}
} // namespace

class TestSocketScanner : public QObject {
    Q_OBJECT
private slots:
    // The kernel's refusal of a dump says why, from the negative errno it carries; a value that is no
    // errno (positive, or INT_MIN, which cannot be negated) is said as it is.
    void aRefusedDumpSaysWhy_data() {
        QTest::addColumn<int>("error");
        QTest::addColumn<QString>("said");
        QTest::newRow("an errno") << -EPERM << QString::fromLocal8Bit(std::strerror(EPERM));
        QTest::newRow("none") << 0 << QString("refused");
        QTest::newRow("positive") << 5 << QString("refused (5)");
        QTest::newRow("the least int") << INT_MIN << QString("refused (-2147483648)");
    }
    void aRefusedDumpSaysWhy() {
        QFETCH(int, error);
        QFETCH(QString, said);
        QByteArray reply(NLMSG_LENGTH(sizeof(nlmsgerr)), '\0');
        nlmsghdr header{};
        header.nlmsg_len = quint32(reply.size());
        header.nlmsg_type = NLMSG_ERROR;
        std::memcpy(reply.data(), &header, sizeof header);
        nlmsgerr body{};
        body.error = error;
        std::memcpy(reply.data() + NLMSG_HDRLEN, &body, sizeof body);
        QList<ListeningSocket> sockets;
        const auto verdict = parseSockDiagReply(reply, sockets);
        QVERIFY(!verdict);
        QCOMPARE(verdict.error(), said);
    }

    // How the kernel's address becomes lsof's text and version.
    void addressesReadAsLsofPrintsThem_data() {
        QTest::addColumn<int>("family");
        QTest::addColumn<QByteArray>("address");
        QTest::addColumn<QString>("text");
        QTest::addColumn<IPVersions>("version");
        QTest::newRow("IPv4") << AF_INET << QByteArray("\x7f\0\0\x01", 4) << "127.0.0.1" << v4;
        QTest::newRow("IPv4 wildcard") << AF_INET << QByteArray(4, '\0') << "*" << v4;
        QTest::newRow("IPv6 loopback") << AF_INET6 << QByteArray(15, '\0') + '\x01' << "::1" << v6;
        QTest::newRow("IPv6 wildcard is lsof's unbracketed *")
            << AF_INET6 << QByteArray(16, '\0') << "*" << v4;
        QTest::newRow("IPv4-mapped reads as IPv4")
            << AF_INET6 << QByteArray(10, '\0') + QByteArray("\xff\xff\x7f\0\0\x01", 6) << "127.0.0.1" << v4;
        QTest::newRow("link-local") << AF_INET6 << QByteArray("\xfe\x80", 2) + QByteArray(13, '\0') + '\x01'
                                    << "fe80::1" << v6;
    }
    void addressesReadAsLsofPrintsThem() {
        QFETCH(int, family);
        QFETCH(QByteArray, address);
        QFETCH(QString, text);
        QFETCH(IPVersions, version);
        const ListeningSocket socket = describeSocket(family, address, 80, 7, 0);
        QCOMPARE(socket.bindAddress, text);
        QCOMPARE(IPVersions(socket.version), version);
    }

    void procNetTcpLines_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("ipv6");
        QTest::addColumn<bool>("udp");
        QTest::addColumn<QList<ListeningSocket>>("sockets");
        const QByteArray header = "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when "
                                  "retrnsmt   uid  timeout inode\n";
        const QByteArray rest = " 00000000:00000000 00:00000000 00000000  1000        0 ";
        const QByteArray loopback = hexWord(htonl(0x7f000001));
        QTest::newRow("listening on 127.0.0.1:8080")
            << header + "   0: " + loopback + ":1F90 00000000:0000 0A" + rest + "4242 1 0 100 0 0 10 0\n"
            << false << false << QList<ListeningSocket>{{4242, 8080, "127.0.0.1", IPVersion::v4, 1000}};
        QTest::newRow("established lines are left out")
            << header + "   0: " + loopback + ":1F90 " + loopback + ":D431 01" + rest + "4243 1\n"
            << false << false << QList<ListeningSocket>{};
        QTest::newRow("malformed lines are left out")
            << header + "   0: zz:1F90 00000000:0000 0A" + rest + "1\n   1: " + loopback + ":1F90 0A\n\n"
            << false << false << QList<ListeningSocket>{};
        QTest::newRow("IPv6 wildcard") << header + "   0: " + QByteArray(32, '0') + ":0016 " +
                                              QByteArray(32, '0') + ":0000 0A" + rest + "99 1\n"
                                       << true << false << QList<ListeningSocket>{{99, 22, "*", IPVersion::v4, 1000}};
        QTest::newRow("IPv6 loopback")
            << header + "   0: 000000000000000000000000" + hexWord(htonl(1)) + ":0016 " +
                   QByteArray(32, '0') + ":0000 0A" + rest + "98 1\n"
            << true << false << QList<ListeningSocket>{{98, 22, "::1", IPVersion::v6, 1000}};
        // A UDP socket bound to a port and connected to none is in TCP_CLOSE (07); connected (01) or on
        // port 0 it listens to no one.
        QTest::newRow("UDP bound on 127.0.0.1:5353")
            << header + "   0: " + loopback + ":14E9 00000000:0000 07" + rest + "4244 2\n" << false << true
            << QList<ListeningSocket>{{4244, 5353, "127.0.0.1", IPVersion::v4, 1000, 0, true}};
        QTest::newRow("UDP connected")
            << header + "   0: " + loopback + ":14E9 " + loopback + ":0035 01" + rest + "4245 2\n" << false << true
            << QList<ListeningSocket>{};
        QTest::newRow("UDP on no port")
            << header + "   0: " + loopback + ":0000 00000000:0000 07" + rest + "4246 2\n" << false << true
            << QList<ListeningSocket>{};
        QTest::newRow("a TCP listener read as UDP")
            << header + "   0: " + loopback + ":1F90 00000000:0000 0A" + rest + "4247 1\n" << false << true
            << QList<ListeningSocket>{};
    }

    void procNetTcpLines() {
        QFETCH(QByteArray, text);
        QFETCH(bool, ipv6);
        QFETCH(bool, udp);
        QFETCH(QList<ListeningSocket>, sockets);
        QCOMPARE(parseProcNetTable(text, ipv6, udp), sockets);
    }

    // The UDP rows are what `ss -Hulnp` shows at the same moment: bound and unconnected sockets of each
    // family and address, one row for a process's IPv4 and IPv6 sockets on one port; a connected socket
    // and one on no port are none.
    void udpListenersAreThoseSsShows() {
        QProcess server;
        server.start("/usr/bin/python3", {"-u", "-c", R"(
import socket, time
def bound(family, address):
    s = socket.socket(family, socket.SOCK_DGRAM)
    s.bind((address, 0))
    return s
a = bound(socket.AF_INET, "127.0.0.1")
b = bound(socket.AF_INET6, "::1")
c = bound(socket.AF_INET, "0.0.0.0")
d = socket.socket(socket.AF_INET6, socket.SOCK_DGRAM)
d.setsockopt(socket.IPPROTO_IPV6, socket.IPV6_V6ONLY, 0)
d.bind(("::", 0))
both4 = bound(socket.AF_INET, "127.0.0.1")
both6 = socket.socket(socket.AF_INET6, socket.SOCK_DGRAM)
both6.bind(("::1", both4.getsockname()[1]))
e = bound(socket.AF_INET, "127.0.0.1")
e.connect(("127.0.0.1", 9))
f = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
print(" ".join(str(s.getsockname()[1]) for s in (a, b, c, d, both4, e)), flush=True)
time.sleep(60)
)"});
        QVERIFY(server.waitForStarted());
        const QList<QByteArray> ports = lineFrom(server).split(' ');
        QCOMPARE(ports.size(), 6);
        const qint32 pid = qint32(server.processId());

        SocketScanner scanner;
        const auto scanned = scanner.scan();
        QProcess ss;
        ss.start("ss", {"-Hulnp"});
        QVERIFY(ss.waitForFinished(10000));
        QVERIFY2(scanned, qPrintable(scanned ? QString() : scanned.error()));

        QHash<QString, ListeningPort> listed; // by port
        for (const ListeningPort& port : *scanned)
            if (port.pid == pid) {
                QVERIFY(port.udp);
                QCOMPARE(port.id(), QString("%1:%2/udp").arg(pid).arg(port.port));
                listed.insert(QString::number(port.port), port);
            }
        QSet<QString> shown;
        const QString self = QString("pid=%1,").arg(pid);
        for (const QString& line : QString::fromUtf8(ss.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts))
            if (line.contains(self)) shown.insert(line.simplified().section(' ', 3, 3).section(':', -1));
        QCOMPARE(QSet<QString>(listed.keyBegin(), listed.keyEnd()), shown);
        QCOMPARE(listed.value(ports[0]).bindAddress, QString("127.0.0.1"));
        QCOMPARE(listed.value(ports[1]).bindAddress, QString("::1"));
        QCOMPARE(listed.value(ports[2]).bindAddress, QString("*"));
        QCOMPARE(listed.value(ports[3]).bindAddress, QString("*"));
        QVERIFY(!listed.contains(ports[5]));
        // A port's IPv4 and IPv6 sockets are one row, as a TCP server's are.
        QCOMPARE(listed.value(ports[4]).ipVersions, IPVersions(IPVersion::v4) | IPVersion::v6);
        server.kill();
        QVERIFY(server.waitForFinished());
    }

    void commandNamesAreEscapedAsLsofDoes() {
        QCOMPARE(lsofCommandText("a b<c>\tdé"), QString("a b<c>\\tdé"));
        QCOMPARE(lsofCommandText(QByteArray("x\x01y\x7f", 4)), QString("x^Ay\\x7f"));
    }

    // Sockets this process holds, as the kernel dump and as /proc/net/tcp show them: the same records
    // lsof's parser builds, with this process's start.
    void realListeners_data() {
        QTest::addColumn<bool>("procNetTcpOnly");
        QTest::newRow("socket diagnostics") << false;
        QTest::newRow("/proc/net/tcp when netlink is refused") << true;
    }
    void realListeners() {
        QFETCH(bool, procNetTcpOnly);
        const bool ipv6 = haveIPv6();
        Listener loopback4(AF_INET, "127.0.0.1");
        QVERIFY(loopback4.ok());
        Listener loopback6(AF_INET6, "::1", loopback4.port);
        Listener wildcard4(AF_INET, "0.0.0.0");
        Listener dualStack(AF_INET6, "::", 0, false);
        Listener onlyV6(AF_INET6, "::1");
        QVERIFY(wildcard4.ok());

        SocketScanner scanner;
        if (procNetTcpOnly)
            scanner.dump = [] {
                return std::expected<QList<ListeningSocket>, QString>(std::unexpect, "refused");
            };
        const auto scanned = scanner.scan();
        QVERIFY2(scanned, qPrintable(scanned ? QString() : scanned.error()));
        QVERIFY(std::is_sorted(scanned->begin(), scanned->end(), portOrder));

        const auto start = processStartTicks(ownPid);
        QVERIFY(start);
        const auto local = find(*scanned, ownPid, loopback4.port);
        QVERIFY(local);
        QCOMPARE(local->bindAddress, QString("127.0.0.1"));
        QCOMPARE(local->ipVersions, ipv6 && loopback6.ok() ? both : v4);
        QCOMPARE(local->user, userNameForUID(::getuid()));
        QCOMPARE(local->startTicks, *start);
        QVERIFY(QCoreApplication::applicationFilePath().contains(local->processName));

        const auto any = find(*scanned, ownPid, wildcard4.port);
        QVERIFY(any);
        QCOMPARE(any->bindAddress, QString("*"));
        QCOMPARE(any->ipVersions, v4);
        if (!ipv6) return;
        const auto dual = find(*scanned, ownPid, dualStack.port);
        QVERIFY(dual);
        QCOMPARE(dual->bindAddress, QString("*"));
        QCOMPARE(dual->ipVersions, v4);
        const auto six = find(*scanned, ownPid, onlyV6.port);
        QVERIFY(six);
        QCOMPARE(six->bindAddress, QString("::1"));
        QCOMPARE(six->ipVersions, v6);
    }

    void everySourceFailingIsAnError() {
        SocketScanner scanner;
        scanner.dump = [] {
            return std::expected<QList<ListeningSocket>, QString>(std::unexpect, "Operation not permitted");
        };
        scanner.procNet = [] {
            return std::expected<QList<ListeningSocket>, QString>(std::unexpect, "/proc/net/tcp: gone");
        };
        const auto scanned = scanner.scan();
        QVERIFY(!scanned);
        QCOMPARE(scanned.error(), QString("netlink: Operation not permitted; /proc/net/tcp: gone"));
        QCOMPARE((ScanError{scanned.error(), ScanError::Case::socketScanFailed}).description(),
                 QString("socket scan failed: netlink: Operation not permitted; /proc/net/tcp: gone"));
    }

    // lsof stands in for a failed scanner only with ports to show: its empty answer cannot tell an idle
    // machine from one it cannot see either.
    void lsofStandsInOnlyWithPorts_data() {
        QTest::addColumn<QString>("lsof");
        QTest::addColumn<QString>("outcome");
        QTest::newRow("lists a port") << "port"
                                      << "1 port";
        QTest::newRow("lists nothing")
            << "nothing"
            << "socket scan failed: /nowhere: No such file or directory; lsof listed nothing either";
        QTest::newRow("fails")
            << "fails"
            << "socket scan failed: /nowhere: No such file or directory; lsof failed: timed out";
    }
    void lsofStandsInOnlyWithPorts() {
        QFETCH(QString, lsof);
        QFETCH(QString, outcome);
        SocketScanner scanner("/nowhere");
        scanner.dump = [] {
            return std::expected<QList<ListeningSocket>, QString>(QList<ListeningSocket>{socketOn(11, 80)});
        };
        using Result = std::expected<QList<ListeningPort>, ScanError>;
        static Result answer;
        answer = lsof == u"port" ? Result(QList<ListeningPort>{{1, "init", "root", 80, "*", IPVersion::v4}})
                 : lsof == u"nothing" ? Result(QList<ListeningPort>{})
                                      : Result(std::unexpected(ScanError{"timed out"}));
        const auto scanned =
            QCoro::waitFor(scanSocketPorts(scanner, []() -> QCoro::Task<Result> { co_return answer; }));
        QCOMPARE(scanned ? QString("%1 port").arg(scanned->size()) : scanned.error().description(), outcome);
    }

    // After the first pass only new processes are walked; a listener that a known process opens later
    // is found among those that started in the last minute, with no whole walk, and a pass with
    // nothing new walks nothing it knows.
    void knownProcessesAreNotWalkedAgain() {
        FakeProc proc;
        proc.process(100, "postgres", 500, {{3, 11}, {4, 12}});
        proc.process(200, "bash", 600, {});
        SocketScanner scanner(proc.dir.path());
        auto ports = owned(scanner, {socketOn(11, 5432)});
        QCOMPARE(ports.size(), 1);
        QCOMPARE(ports[0].processName, QString("postgres"));
        QCOMPARE(ports[0].user, QString("nobody"));
        QCOMPARE(ports[0].startTicks, quint64(500));
        QCOMPARE(scanner.lastWalkCount(), 2);

        proc.process(300, "node", 700, {{5, 31}});
        ports = owned(scanner, {socketOn(11, 5432), socketOn(31, 3000)});
        QCOMPARE(ports.size(), 2);
        QCOMPARE(scanner.lastWalkCount(), 1);

        // bash opens a listener: the new socket has no known owner, and nothing in this fake /proc
        // tells which process changed; bash and node started a moment ago, so they are looked into
        // first (the smallest first) and found before anyone else is walked.
        proc.process(200, "bash", 600, {{7, 21}});
        ports = owned(scanner, {socketOn(11, 5432), socketOn(21, 8000), socketOn(31, 3000)});
        QCOMPARE(ports.size(), 3);
        QCOMPARE(find(ports, 200, 8000)->processName, QString("bash"));
        QCOMPARE(scanner.wholeWalks(), 0);

        ports = owned(scanner, {socketOn(11, 5432), socketOn(21, 8000), socketOn(31, 3000)});
        QCOMPARE(scanner.lastWalkCount(), 0);
    }

    // A server forks a child the moment it opens a listener, and the child has not run a program of its
    // own yet: both hold the socket. The child is new and walked; the server, remembered from before,
    // is looked at again with it instead of being left out of the rows.
    void aFreshChildsParentIsLookedAtToo() {
        FakeProc proc;
        proc.process(100, "node", 500, {});
        proc.process(150, "bash", 500, {});
        SocketScanner scanner(proc.dir.path());
        owned(scanner, {});
        owned(scanner, {}); // the first look, with nothing to place, left everyone to this pass

        proc.process(100, "node", 500, {{3, 31}});
        proc.process(200, "node", 900, {{3, 31}}, true, 100);
        const auto ports = owned(scanner, {socketOn(31, 3000)});
        QList<qint32> pids;
        for (const auto& port : ports)
            pids.append(port.pid);
        QCOMPARE(pids, (QList<qint32>{100, 200}));
        QCOMPARE(scanner.lastWalkCount(), 2);
    }

    // A known process's new socket is looked for in its cgroup first: one process walked, not all.
    void aNewSocketIsLookedForInItsCgroupFirst() {
        FakeProc proc;
        proc.process(100, "postgres", 500, {{3, 11}});
        proc.process(200, "bash", 600, {});
        proc.process(300, "node", 700, {});
        SocketScanner scanner(proc.dir.path());
        scanner.cgroupMembers = [](quint64 id) { return id == 9 ? QList<qint32>{300} : QList<qint32>{}; };
        owned(scanner, {socketOn(11, 5432)});
        QCOMPARE(scanner.lastWalkCount(), 3);

        proc.process(300, "node", 700, {{5, 31}});
        ListeningSocket devServer = socketOn(31, 3000);
        devServer.cgroupId = 9;
        const auto ports = owned(scanner, {socketOn(11, 5432), devServer});
        QCOMPARE(find(ports, 300, 3000)->processName, QString("node"));
        QCOMPARE(scanner.lastWalkCount(), 1);
        QCOMPARE(scanner.wholeWalks(), 0);
    }

    // At the first look, a listener whose cgroup is its own (an app's scope) is found by walking that
    // cgroup alone, and the next pass walks the rest: a holder outside the cgroup (one it was handed)
    // shows then. Where the cgroup cannot vouch for the holders (a socket unit's, held by its service
    // too; the root cgroup; one its holder is not in; none named), the first look walks everyone.
    void theFirstLookWalksTheListenersCgroupAlone_data() {
        QTest::addColumn<QString>("cgroup"); // of the socket; empty: the kernel names none
        QTest::addColumn<QList<qint32>>("members");
        QTest::addColumn<QList<qint32>>("holders");
        QTest::addColumn<int>("firstWalk");
        QTest::addColumn<QList<qint32>>("firstRows");
        QTest::addColumn<int>("secondWalk");
        QTest::addColumn<QList<qint32>>("secondRows");
        const QString scope = "/app.slice/app-dev.scope";
        const QList<qint32> node{300};
        QTest::newRow("an app's scope") << scope << node << node << 1 << node << 11 << node;
        QTest::newRow("handed out of its scope")
            << scope << node << QList<qint32>{205, 300} << 1 << node << 11 << QList<qint32>{205, 300};
        const QList<qint32> activated{1, 300};
        QTest::newRow("a socket unit's")
            << "/init.scope" << QList<qint32>{1} << activated << 12 << activated << 0 << activated;
        QTest::newRow("a user's socket unit's")
            << "/user.slice/user-1000.slice/user@1000.service/init.scope" << QList<qint32>{1} << activated
            << 12 << activated << 0 << activated;
        QTest::newRow("the root cgroup") << "/" << QList<qint32>{} << node << 12 << node << 0 << node;
        QTest::newRow("its holder elsewhere")
            << scope << QList<qint32>{200} << node << 12 << node << 0 << node;
        QTest::newRow("no cgroup named") << "" << QList<qint32>{} << node << 12 << node << 0 << node;
    }
    void theFirstLookWalksTheListenersCgroupAlone() {
        QFETCH(QString, cgroup);
        QFETCH(QList<qint32>, members);
        QFETCH(QList<qint32>, holders);
        QFETCH(int, firstWalk);
        QFETCH(QList<qint32>, firstRows);
        QFETCH(int, secondWalk);
        QFETCH(QList<qint32>, secondRows);
        FakeProc proc;
        const auto holds = [&](qint32 pid) {
            return holders.contains(pid) ? QList<std::pair<int, quint64>>{{5, 31}}
                                         : QList<std::pair<int, quint64>>{};
        };
        proc.process(1, "systemd", 10, holds(1));
        for (qint32 pid = 200; pid < 210; ++pid)
            proc.process(pid, "bash", 600, holds(pid));
        proc.process(300, "node", 700, holds(300));
        QTemporaryDir mount;
        ListeningSocket devServer = socketOn(31, 3000);
        if (!cgroup.isEmpty()) {
            const QString folder = mount.path() + cgroup;
            QVERIFY(QDir().mkpath(folder));
            QFile procs(folder + "/cgroup.procs");
            QVERIFY(procs.open(QIODevice::WriteOnly));
            for (const qint32 pid : members)
                procs.write(QByteArray::number(pid) + '\n');
            procs.close();
            devServer.cgroupId = folderId(folder);
        }
        SocketScanner scanner(proc.dir.path());
        scanner.cgroups = CgroupPaths(mount.path());

        for (const auto& [walked, rows] :
             {std::pair{firstWalk, firstRows}, std::pair{secondWalk, secondRows}}) {
            QList<qint32> pids;
            for (const auto& port : owned(scanner, {devServer}))
                pids.append(port.pid);
            QCOMPARE(pids, rows);
            QCOMPARE(scanner.lastWalkCount(), walked);
        }
    }

    // Where the cgroup does not narrow it (everything in one cgroup, as here): a server that starts
    // listening after it was first seen, and then opens a second port, is found by what changed in
    // it, with no walk of every process. Real processes, the kernel's own answer for their sockets.
    void aServerThatListensLaterCostsNoWholeWalk() {
        QProcess server;
        server.start("/usr/bin/python3",
                     {"-c", "import socket,sys\n"
                            "held=[]\n"
                            "for line in sys.stdin:\n"
                            " s=socket.socket();s.bind(('127.0.0.1',0));s.listen();held.append(s)\n"
                            " print(s.getsockname()[1],flush=True)\n"});
        QVERIFY(server.waitForStarted());
        const qint32 pid = qint32(server.processId());
        QSet<quint16> ports; // the server's, the only sockets this scanner is shown
        SocketScanner scanner;
        scanner.dump = dumpOf(ports);
        QVERIFY(scanner.scan());
        for (int opened = 1; opened <= 2; ++opened) {
            server.write("listen\n");
            ports.insert(quint16(lineFrom(server).toUInt()));
            const auto scanned = scanner.scan();
            QVERIFY(scanned);
            QCOMPARE(scanned->size(), opened);
            for (const auto& row : *scanned)
                QCOMPARE(row.pid, pid);
            QCOMPARE(scanner.wholeWalks(), 0);
        }
        server.closeWriteChannel();
        QVERIFY(server.waitForFinished(10000));
    }

    // What was running long before the scanner's first look is no newcomer: a socket that a process
    // started a moment ago opens is looked for in that process first, not in every process the first
    // look found.
    void processesFoundAtTheFirstLookAreDatedByTheirStart() {
        const quint64 second = quint64(sysconf(_SC_CLK_TCK));
        const quint64 now = 3600 * second;
        FakeProc proc;
        proc.process(100, "postgres", 500, {{3, 11}});
        for (qint32 pid = 200; pid < 210; ++pid)
            proc.process(pid, "bash", 600, {});
        proc.process(300, "node", now - 5 * second, {});
        SocketScanner scanner(proc.dir.path());
        scanner.viewerUid = 0;
        scanner.ticksNow = [now] { return now; };
        QVERIFY(scanner.owners({socketOn(11, 5432)}));

        proc.process(300, "node", now - 5 * second, {{5, 31}});
        const auto ports = scanner.owners({socketOn(11, 5432), socketOn(31, 3000)});
        QVERIFY(ports);
        QCOMPARE(find(*ports, 300, 3000)->processName, QString("node"));
        QCOMPARE(scanner.lastWalkCount(), 1);
        QCOMPARE(scanner.wholeWalks(), 0);
    }

    // A listener that ends between the dump and the join (churn: a test server, a restart) is asked
    // about again before anyone else is walked: only the known server is looked into, not every process.
    void aListenerGoneSinceTheDumpCostsNoWalkOfEveryone() {
        FakeProc proc;
        proc.process(100, "postgres", 500, {{3, 11}});
        for (qint32 pid = 200; pid < 210; ++pid)
            proc.process(pid, "bash", 600, {});
        SocketScanner scanner(proc.dir.path());
        scanner.viewerUid = 0;
        scanner.ticksNow = [] { return 600 + 120 * quint64(sysconf(_SC_CLK_TCK)); }; // no newcomers here
        QVERIFY(scanner.owners({socketOn(11, 5432)}));

        const auto stillThere = []() -> std::expected<QList<ListeningSocket>, QString> {
            return QList<ListeningSocket>{socketOn(11, 5432)};
        };
        ListeningSocket gone = socketOn(99, 3000);
        gone.uid = getuid(); // the fake processes' user, as the kernel's owner of the socket would be
        const auto ports = scanner.owners({socketOn(11, 5432), gone}, stillThere);
        QVERIFY(ports);
        QCOMPARE(ports->size(), 1);
        QCOMPARE(scanner.wholeWalks(), 0);
        QCOMPARE(scanner.lastWalkCount(), 1);
    }

    // A process that runs another program (exec) while it holds its socket is named by the program it
    // runs now: same PID, same start, same socket, new name.
    void aListenerThatExecsIsNamedAfresh() {
        QProcess server;
        server.start("/usr/bin/python3",
                     {"-c", "import os,socket,sys\n"
                            "s=socket.socket();s.bind(('127.0.0.1',0));s.listen();s.set_inheritable(True)\n"
                            "print(s.getsockname()[1],flush=True)\n"
                            "sys.stdin.readline()\n"
                            "os.execv('/bin/sleep',['sleep','30'])\n"});
        QVERIFY(server.waitForStarted());
        const QSet<quint16> ports{quint16(lineFrom(server).toUInt())};
        SocketScanner scanner;
        scanner.dump = dumpOf(ports);
        auto scanned = scanner.scan();
        QVERIFY(scanned && scanned->size() == 1);
        QCOMPARE(scanned->first().processName, QString("python3"));

        server.write("exec\n");
        const qint32 pid = qint32(server.processId());
        QTRY_VERIFY_WITH_TIMEOUT(QFile::symLinkTarget(QString("/proc/%1/exe").arg(pid)).endsWith("/sleep"),
                                 10000);
        scanned = scanner.scan();
        QVERIFY(scanned && scanned->size() == 1);
        QCOMPARE(scanned->first().pid, pid);
        QCOMPARE(scanned->first().processName, QString("sleep"));
        server.kill();
        server.waitForFinished();
    }

    // The PID of an ended listener taken by a new process: the start time tells them apart, and the
    // record is the newcomer's.
    // A descriptor folder that fails to open for a passing reason (out of descriptors or memory; here
    // a link to itself) is not remembered as holding nothing, nor its socket as nobody's: the next pass
    // finds the owner.
    void aPassingReadFailureIsNotRemembered() {
        FakeProc proc;
        proc.process(100, "node", 500, {});
        const QString fds = proc.dir.filePath("100/fd");
        QDir(fds).removeRecursively();
        QVERIFY(QFile::link("fd", fds));
        SocketScanner scanner(proc.dir.path());
        auto ports = owned(scanner, {socketOn(11, 3000)});
        QCOMPARE(ports.size(), 1);
        QVERIFY(!ports[0].hasProcess());

        proc.process(100, "node", 500, {{3, 11}});
        ports = owned(scanner, {socketOn(11, 3000)});
        QCOMPARE(ports.size(), 1);
        QCOMPARE(ports[0].pid, 100);
    }

    void aReusedPidIsANewProcess() {
        FakeProc proc;
        proc.process(100, "old", 500, {{3, 11}});
        SocketScanner scanner(proc.dir.path());
        QCOMPARE(owned(scanner, {socketOn(11, 80)})[0].processName, QString("old"));

        proc.process(100, "new", 900, {{3, 41}});
        const auto ports = owned(scanner, {socketOn(41, 80)});
        QCOMPARE(ports.size(), 1);
        QCOMPARE(ports[0].processName, QString("new"));
        QCOMPARE(ports[0].startTicks, quint64(900));

        // The same socket number under the same PID, but a different start: still the newcomer.
        proc.process(100, "newer", 950, {{3, 41}});
        QCOMPARE(owned(scanner, {socketOn(41, 80)})[0].processName, QString("newer"));
    }

    // What cannot be seen is not dropped: a socket whose process's descriptors are closed to us is a row
    // with no PID, named by its user, and its socket as identity. It costs no whole walk on the next pass.
    void unseenOwnersAreRowsWithoutAPid() {
        FakeProc proc;
        proc.process(100, "cupsd", 500, {}, false);
        proc.process(200, "node", 600, {{3, 21}});
        SocketScanner scanner(proc.dir.path());
        const ListeningSocket cups{11, 631, "127.0.0.1", IPVersion::v4, 0};
        const ListeningSocket cups6{12, 631, "::1", IPVersion::v6, 0};
        auto ports = owned(scanner, {cups, cups6, socketOn(21, 3000)});
        QCOMPARE(ports.size(), 2);
        QCOMPARE(ports[0].pid, 0);
        QCOMPARE(ports[0].user, QString("root"));
        QCOMPARE(ports[0].processName, QString("root")); // no cgroup to name a unit
        QCOMPARE(ports[0].socketInode, quint64(11));
        QCOMPARE(ports[0].bindAddress, QString("127.0.0.1"));
        QCOMPARE(ports[0].ipVersions, both); // one service's two sockets, one row
        QCOMPARE(ports[0].socketInodes, (QList<quint64>{11, 12})); // a kill goes to both
        QCOMPARE(ports[0].id(), QString("s11:631"));
        QCOMPARE(ports[1].pid, 200);

        ports = owned(scanner, {cups, cups6, socketOn(21, 3000)});
        QCOMPARE(ports.size(), 2);
        QCOMPARE(scanner.lastWalkCount(), 0);
    }

    // A listener that closed between the dump and the walk is neither looked for in every process nor
    // listed as someone else's: the source is asked again first.
    void aSocketClosedSinceTheDumpIsDropped() {
        FakeProc proc;
        proc.process(100, "node", 500, {{3, 11}});
        SocketScanner scanner(proc.dir.path());
        scanner.viewerUid = 0;
        QVERIFY(scanner.owners({socketOn(11, 3000)}));
        const auto ports = scanner.owners({socketOn(11, 3000), socketOn(21, 4000)}, [] {
            return std::expected<QList<ListeningSocket>, QString>(QList<ListeningSocket>{socketOn(11, 3000)});
        });
        QVERIFY(ports);
        QCOMPARE(ports->size(), 1);
        QCOMPARE(ports->first().port, quint16(3000));
        QCOMPARE(scanner.wholeWalks(), 0);
    }

    // A socket of the viewer's own whose process cannot be read (it made itself not dumpable, or dropped
    // privileges without an exec): a row without a PID, but the viewer's, never another user's; and
    // there is nothing a kill could be sent to.
    void theViewersOwnUnreadableSocketIsTheirs() {
        FakeProc proc;
        proc.process(100, "secretive", 500, {}, false);
        SocketScanner scanner(proc.dir.path());
        scanner.viewerUid = 65534; // the fake processes' uid
        const ListeningSocket mine{11, 7070, "127.0.0.1", IPVersion::v4, 65534};
        const ListeningSocket roots{12, 631, "127.0.0.1", IPVersion::v4, 0};
        const auto ports = *scanner.owners({mine, roots});
        QCOMPARE(ports.size(), 2);
        const auto own = std::find_if(ports.cbegin(), ports.cend(), [](const auto& p) { return p.port == 7070; });
        const auto other = std::find_if(ports.cbegin(), ports.cend(), [](const auto& p) { return p.port == 631; });
        QVERIFY(own->ownSocket && !own->isOtherUsers() && !own->canBeEnded() && own->pid == 0);
        QVERIFY(!other->ownSocket && other->isOtherUsers() && other->canBeEnded());
    }

    // Only root and a socket's own user can find its owner by walking: for anyone else another user's
    // socket costs no walk, while a socket of the viewer's own still does.
    void othersSocketsCostNoWalk() {
        FakeProc proc;
        proc.process(100, "node", 500, {{3, 21}});
        proc.process(200, "bash", 600, {});
        SocketScanner scanner(proc.dir.path());
        scanner.viewerUid = 65534;
        scanner.ticksNow = [] { return 1000; }; // both started a few seconds ago
        auto ports = *scanner.owners({socketOn(21, 3000)});
        QCOMPARE(scanner.lastWalkCount(), 2);

        const ListeningSocket rootsDatabase{31, 5432, "127.0.0.1", IPVersion::v4, 0};
        ports = *scanner.owners({socketOn(21, 3000), rootsDatabase});
        QCOMPARE(scanner.lastWalkCount(), 0);
        QCOMPARE(ports.size(), 2);
        QCOMPARE(ports[1].socketInode, quint64(31));

        // A known process of ours opens a listener: ours is looked for (bash, a newcomer, first).
        proc.process(200, "bash", 600, {{4, 41}});
        ports = *scanner.owners({socketOn(21, 3000), rootsDatabase, socketOn(41, 8000)});
        QCOMPARE(scanner.lastWalkCount(), 1);
        QCOMPARE(find(ports, 200, 8000)->processName, QString("bash"));
    }

    // Without the process list no owner can be found: that is a failure, never "nothing listening".
    void unreadableProcessListIsAFailure() {
        QTemporaryDir dir;
        SocketScanner scanner(dir.filePath("no-proc"));
        scanner.dump = [] {
            return std::expected<QList<ListeningSocket>, QString>(QList<ListeningSocket>{socketOn(11, 80)});
        };
        const auto scanned = scanner.scan();
        QVERIFY(!scanned);
        QVERIFY2(scanned.error().contains("no-proc"), qPrintable(scanned.error()));

        // An empty file system where /proc should be is no process table either.
        QDir().mkpath(dir.filePath("empty"));
        SocketScanner empty(dir.filePath("empty"));
        const auto ports = empty.owners({socketOn(11, 80)});
        QVERIFY(!ports);
        QCOMPARE(ports.error(), dir.filePath("empty") + " lists no process");
    }

    // Sockets shared by several processes (a server's workers) give a record per process, as lsof does;
    // one process's sockets on one port merge in descriptor order.
    void sharedAndMergedSockets() {
        FakeProc proc;
        proc.process(100, "nginx", 500, {{6, 11}, {7, 12}});
        proc.process(101, "nginx", 501, {{6, 11}, {7, 12}});
        SocketScanner scanner(proc.dir.path());
        const auto ports =
            owned(scanner, {{12, 80, "::1", IPVersion::v6, 0}, {11, 80, "127.0.0.1", IPVersion::v4, 0}});
        QCOMPARE(ports.size(), 2);
        for (const auto& port : ports) {
            QCOMPARE(port.bindAddress, QString("127.0.0.1"));
            QCOMPARE(port.ipVersions, both);
        }
        QCOMPARE(ports[0].pid, 100);
        QCOMPARE(ports[1].pid, 101);
    }

    // Another user's listener, seen as root: its owner and user name as lsof would give them.
    void anotherUsersListener() {
        if (::geteuid() != 0 || !QFile::exists("/usr/bin/setpriv"))
            SKIP_OR_FAIL_IN_CI("needs root and setpriv to act as another user");
        QProcess server;
        server.start("/usr/bin/setpriv",
                     asUnprivileged() << "/usr/bin/python3" << "-c"
                                      << "import socket,sys,time\ns=socket.socket();s.bind(('127.0.0.1',0));"
                                         "s.listen()\nprint(s.getsockname()[1],flush=True)\ntime.sleep(60)");
        QVERIFY(server.waitForStarted());
        QVERIFY(server.waitForReadyRead(20000));
        const quint16 port = quint16(server.readLine().trimmed().toUInt());
        const qint32 pid = qint32(server.processId());
        SocketScanner scanner;
        const auto scanned = scanner.scan();
        server.kill();
        server.waitForFinished();
        QVERIFY(scanned);
        const auto record = find(*scanned, pid, port);
        QVERIFY(record);
        QCOMPARE(record->user, QString::number(unprivilegedUid())); // an account no one has
        QCOMPARE(record->processName, QString("python3"));
    }

    // Where lsof is installed, both scanners give the same records for the same sockets.
    void agreesWithLsof() {
        if (!QFile::exists(lsofPath())) QSKIP("lsof is not installed");
        Listener loopback4(AF_INET, "127.0.0.1");
        Listener loopback6(AF_INET6, "::1", loopback4.port);
        Listener wildcard(AF_INET6, "::", 0, false);
        Listener mapped(AF_INET6, "::ffff:127.0.0.1", 0, false);
        const auto byLsof = QCoro::waitFor(scanListeningPorts());
        if (!byLsof && byLsof.error().message == "timed out") QSKIP("lsof timed out on a loaded machine");
        QVERIFY2(byLsof, qPrintable(byLsof ? QString() : byLsof.error().description()));
        SocketScanner scanner;
        const auto bySockets = scanner.scan();
        QVERIFY(bySockets);

        auto ours = [](QList<ListeningPort> ports) {
            ports.removeIf([](const ListeningPort& p) { return p.pid != ownPid; });
            for (auto& p : ports) {
                p.startTicks = 0;
                p.cgroup.clear(); // lsof knows no cgroups
            }
            return ports;
        };
        QCOMPARE(ours(*bySockets), ours(*byLsof));
        QVERIFY(ours(*bySockets).size() >= 3);
    }
};

QTEST_GUILESS_MAIN(TestSocketScanner)
#include "tst_socketscanner.moc"
