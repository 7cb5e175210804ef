/*
 * Tests killing by socket: a listener is named by its inode and port, and the processes that hold
 * it are found and signalled. Small Python servers print their port once they are ready, and the
 * test then reads the inode from their /proc descriptors. With these numbers it checks the
 * lookups, runs the helper program on real sockets and compares the command handed to a fake
 * pkexec. A last test waits for a socket to close instead of for a process to end.
 */
#include "discovery/ProcessQueries.h"
#include "discovery/ProcessTermination.h"
#include "support/FakePkexec.h"
#include "discovery/SocketHolders.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryFile>
#include <QTest>
#include <QTimer>
#include <csignal>
#include <unistd.h>

namespace {
// A server with a forked worker that shares its listening socket, as nginx's or gunicorn's do.
struct ForkedServer {
    // The members stay 0 unless the server came up completely, so a test checks the inode before
    // it uses the rest.
    QProcess process;
    quint16 port = 0;
    qint32 worker = 0;
    quint64 inode = 0;

    ForkedServer() {
        // Port 0 lets the kernel choose a free port. The socket listens before the fork, so the
        // worker inherits the same one and both processes hold a single inode. The line is flushed
        // because Python buffers output to a pipe, and the sleeps end the processes by themselves
        // if the test dies.
        process.start("/usr/bin/python3",
                      {"-c", "import os,socket,sys,time\n"
                             "s=socket.socket();s.bind(('127.0.0.1',0));s.listen()\n"
                             "w=os.fork()\n"
                             "if w==0:\n time.sleep(60);sys.exit()\n"
                             "print(s.getsockname()[1],w,flush=True)\n"
                             "time.sleep(60)"});
        if (!process.waitForStarted()) return;
        // A read may deliver part of a line, so this goes on until the newline has arrived or
        // nothing comes for 20 seconds.
        while (!process.canReadLine())
            if (!process.waitForReadyRead(20000)) return;
        const QList<QByteArray> fields = process.readLine().trimmed().split(' ');
        if (fields.size() != 2) return;
        port = quint16(fields[0].toUInt());
        worker = fields[1].toInt();
        // The master prints its line after listen(), so by now the socket is sure to be among its
        // descriptors.
        inode = socketInode(master());
    }
    ~ForkedServer() {
        // The worker is the master's child, which QProcess does not know, so it has to be killed
        // by PID. The check matters because kill() with 0 would signal the test's own process
        // group.
        if (worker > 0) ::kill(worker, SIGKILL);
        process.kill();
        process.waitForFinished();
    }
    qint32 master() const { return qint32(process.processId()); }

    // The one socket among the process's descriptors.
    static quint64 socketInode(qint32 pid) {
        const QString fds = QString("/proc/%1/fd").arg(pid);
        // Descriptor links to sockets point at no real file, and Qt lists such broken links only
        // when QDir::System is asked for.
        for (const QString& fd : QDir(fds).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
            char link[64];
            const ssize_t n = ::readlink(QFile::encodeName(fds + '/' + fd).constData(), link, sizeof link);
            // readlink() adds no NUL and gives -1 on failure, for instance when a descriptor was
            // closed after the listing; that becomes an empty text, which matches nothing.
            const QByteArray target(link, int(std::max<ssize_t>(n, 0)));
            // For "socket:[12345]", 14 characters long, this skips the 8 of "socket:[" and takes
            // 14 - 9 = 5, leaving out the closing bracket.
            if (target.startsWith("socket:[")) return target.mid(8, target.size() - 9).toULongLong();
        }
        return 0;
    }
};
} // namespace

class TestSocketHolders : public QObject {
    Q_OBJECT
private slots:
    // The lookups the helper makes before it signals anything.
    void holdersAndState() {
        ForkedServer server;
        QVERIFY(server.inode != 0);
        const auto holders = SocketHolders::holders(server.inode);
        // Master and worker share one socket, so a single inode has to lead to both.
        QCOMPARE(holders.size(), size_t(2));
        QVERIFY(std::find(holders.begin(), holders.end(), server.master()) != holders.end());
        QVERIFY(std::find(holders.begin(), holders.end(), server.worker) != holders.end());
        // The three states depend on inode and port together: the right pair is listening, a live
        // inode on a different port is other, and an inode found nowhere is absent.
        QCOMPARE(SocketHolders::socketState(server.inode, server.port), SocketHolders::SocketState::listening);
        QCOMPARE(SocketHolders::socketState(server.inode, server.port + 1), SocketHolders::SocketState::other);
        QCOMPARE(SocketHolders::socketState(server.inode + 1000000, server.port),
                 SocketHolders::SocketState::absent);
    }

    // The helper's socket form, run as it is installed: exact arguments, and only a socket that still
    // listens on the port named has its holders signalled, every one of them.
    void helperSocketForm_data() {
        QTest::addColumn<QStringList>("arguments"); // "INODE" and "PORT" stand for the server's
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("error");
        QTest::addColumn<bool>("ended");
        QTest::newRow("TERM") << QStringList{"--socket", "INODE", "PORT", "TERM"} << 0 << "" << true;
        QTest::newRow("KILL") << QStringList{"--socket", "INODE", "PORT", "KILL"} << 0 << "" << true;
        // The inode is real but the port is not its own, so the request is well-formed and refused
        // with status 1, and the server goes on.
        QTest::newRow("another port") << QStringList{"--socket", "INODE", "1", "KILL"} << 1
                                      << "no longer listens on port 1" << false;
        // A socket that is gone is what the kill wanted, so this is a success with a note, and the
        // server that runs beside it is left alone.
        QTest::newRow("a socket closed since") << QStringList{"--socket", "99999999", "PORT", "KILL"} << 0
                                               << "closed already" << false;
        // The closed inode is passed over and does not stop the holders of the open one from being
        // signalled.
        QTest::newRow("a socket closed since beside it") << QStringList{"--socket", "99999999,INODE", "PORT", "TERM"}
                                                         << 0 << "" << true;
        QTest::newRow("an inode list with a gap") << QStringList{"--socket", "INODE,,1", "PORT", "KILL"} << 2
                                                  << "usage" << false;
        QTest::newRow("too few") << QStringList{"--socket", "INODE", "PORT"} << 2 << "usage" << false;
        QTest::newRow("too many") << QStringList{"--socket", "INODE", "PORT", "KILL", "x"} << 2 << "usage"
                                  << false;
        QTest::newRow("inode 0") << QStringList{"--socket", "0", "PORT", "KILL"} << 2 << "usage" << false;
        QTest::newRow("inode with a sign") << QStringList{"--socket", "+INODE", "PORT", "KILL"} << 2 << "usage"
                                           << false;
        QTest::newRow("port 0") << QStringList{"--socket", "INODE", "0", "KILL"} << 2 << "usage" << false;
        // 65536 is the first number that does not fit a 16-bit port; cut down to 16 bits it would
        // turn into 0.
        QTest::newRow("port past 65535") << QStringList{"--socket", "INODE", "65536", "KILL"} << 2 << "usage"
                                         << false;
        QTest::newRow("another signal") << QStringList{"--socket", "INODE", "PORT", "HUP"} << 2 << "usage"
                                        << false;
        QTest::newRow("another flag") << QStringList{"--sock", "INODE", "PORT", "KILL"} << 2 << "usage"
                                      << false;
    }
    void helperSocketForm() {
        QFETCH(QStringList, arguments);
        QFETCH(int, status);
        QFETCH(QString, error);
        QFETCH(bool, ended);
        ForkedServer server;
        QVERIFY(server.inode != 0);
        // The numbers are known only once the server runs. With inode 5678, "99999999,INODE"
        // becomes "99999999,5678", while rows with fixed numbers keep them.
        for (QString& argument : arguments)
            argument.replace("INODE", QString::number(server.inode)).replace("PORT", QString::number(server.port));
        QProcess helper;
        helper.start(KILL_HELPER, arguments);
        QVERIFY(helper.waitForFinished(10000));
        QCOMPARE(helper.exitCode(), status);
        const QString said = QString::fromUtf8(helper.readAllStandardError());
        QVERIFY2(said.contains(error), qPrintable(said));
        // Both holders are checked, since ending the master alone would leave the worker with the
        // port open. Where nothing may end, a single look without waiting is enough.
        QCOMPARE(QCoro::waitFor(waitForExit(server.master(), std::chrono::seconds(ended ? 3 : 0))), ended);
        QCOMPARE(QCoro::waitFor(waitForExit(server.worker, std::chrono::seconds(ended ? 3 : 0))), ended);
    }

    // Two processes that share a port (SO_REUSEPORT) each have a socket: a kill that names both ends
    // both. A socket that is no listener but is held (a UDP one connected to a peer) is refused, and
    // nothing is signalled, however a listener beside it stands; a UDP socket bound and unconnected is a
    // listener like a TCP one.
    void sharedPortsAndOtherSockets() {
        // Runs Python code that leaves its socket in "s" and returns the port it got, or 0 if the
        // process does not start or stays silent.
        auto start = [](QProcess& process, const QString& code) {
            process.start("/usr/bin/python3", {"-c", "import os,socket,sys,time\n" + code +
                                                         "print(s.getsockname()[1],flush=True)\ntime.sleep(60)"});
            if (!process.waitForStarted()) return quint16(0);
            while (!process.canReadLine())
                if (!process.waitForReadyRead(20000)) return quint16(0);
            return quint16(process.readLine().trimmed().toUInt());
        };
        QProcess first, second, udp, datagrams;
        // SO_REUSEPORT must be set before bind() on both sockets, or the second process could not
        // take the same port.
        const quint16 port = start(first, "s=socket.socket();s.setsockopt(socket.SOL_SOCKET,socket.SO_REUSEPORT,1)\n"
                                          "s.bind(('127.0.0.1',0));s.listen()\n");
        QVERIFY(port != 0);
        QVERIFY(start(second, QString("s=socket.socket();s.setsockopt(socket.SOL_SOCKET,socket.SO_REUSEPORT,1)\n"
                                      "s.bind(('127.0.0.1',%1));s.listen()\n").arg(port)) == port);
        // UDP and TCP ports are counted apart, so the same number is free here. Connecting a UDP
        // socket sends nothing and just fixes its peer, so nobody has to answer on port 9.
        QVERIFY(start(udp, QString("s=socket.socket(socket.AF_INET,socket.SOCK_DGRAM)\n"
                                   "s.bind(('127.0.0.1',%1));s.connect(('127.0.0.1',9))\n").arg(port)) == port);
        const quint16 datagramPort = start(datagrams, "s=socket.socket(socket.AF_INET,socket.SOCK_DGRAM)\n"
                                                      "s.bind(('127.0.0.1',0))\n");
        QVERIFY(datagramPort != 0);
        const auto inodeOf = [](const QProcess& p) {
            return QString::number(ForkedServer::socketInode(qint32(p.processId())));
        };
        QProcess helper;
        // One inode of the list is a listener and one is not. The whole request must be refused
        // before a signal goes out, which the check on the first process confirms; that process is
        // needed alive for the next call.
        helper.start(KILL_HELPER, {"--socket", inodeOf(first) + ',' + inodeOf(udp), QString::number(port), "KILL"});
        QVERIFY(helper.waitForFinished(10000));
        QCOMPARE(helper.exitCode(), 1);
        QVERIFY(!QCoro::waitFor(waitForExit(qint32(first.processId()), std::chrono::seconds(0))));

        // Here both inodes are listeners on the port, so one call ends two unrelated processes.
        helper.start(KILL_HELPER, {"--socket", inodeOf(first) + ',' + inodeOf(second), QString::number(port), "KILL"});
        QVERIFY(helper.waitForFinished(10000));
        QCOMPARE(helper.exitCode(), 0);

        helper.start(KILL_HELPER, {"--socket", inodeOf(datagrams), QString::number(datagramPort), "KILL"});
        QVERIFY(helper.waitForFinished(10000));
        QCOMPARE(helper.exitCode(), 0);
        QVERIFY(QCoro::waitFor(waitForExit(qint32(datagrams.processId()), std::chrono::seconds(3))));
        QVERIFY(QCoro::waitFor(waitForExit(qint32(first.processId()), std::chrono::seconds(3))));
        QVERIFY(QCoro::waitFor(waitForExit(qint32(second.processId()), std::chrono::seconds(3))));
        for (QProcess* p : {&first, &second, &udp}) {
            // waitForFinished() returns false for a process that QProcess already knows has ended,
            // so those are passed over. The connected UDP process was never signalled and is ended
            // here.
            if (p->state() == QProcess::NotRunning) continue; // ended by the helper, and seen so
            p->kill();
            QVERIFY(p->waitForFinished());
        }
    }

    void administratorSocketPath_data() {
        QTest::addColumn<bool>("force");
        QTest::addColumn<QByteArray>("mode");
        QTest::addColumn<QString>("error"); // empty: success
        QTest::newRow("granted") << false << QByteArray("ok") << "";
        QTest::newRow("granted, forced") << true << QByteArray("ok") << "";
        QTest::newRow("dismissed") << false << QByteArray("dismissed") << "Authentication cancelled";
    }
    void administratorSocketPath() {
        QFETCH(bool, force);
        QFETCH(QByteArray, mode);
        QFETCH(QString, error);
        PkexecMode pkexec(mode.constData());
        const auto outcome =
            QCoro::waitFor(terminateSocketHolders({4711, 4712}, 5432, force, FAKE_PKEXEC, "/usr/libexec/tidewell-kill"));
        // The inodes are joined with a comma into one argument, the form that helperSocketForm
        // gives to the real helper, and force decides between KILL and TERM.
        QCOMPARE(pkexec.arguments(), QString("/usr/libexec/tidewell-kill\n--socket\n4711,4712\n5432\n%1\n")
                                         .arg(force ? "KILL" : "TERM"));
        QCOMPARE(outcome ? QString() : outcome.error().description(), error);
    }

    // A kill of another user's listener waits for its socket, not for a process it cannot see.
    void waitsForTheSocketToClose() {
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost));
        char link[64];
        const ssize_t n = ::readlink(
            QByteArray("/proc/self/fd/" + QByteArray::number(server.socketDescriptor())).constData(), link,
            sizeof link);
        QVERIFY(n > 8);
        // The link reads "socket:[12345]": the digits start after 8 characters, and n - 9 = 5 of
        // them remain without the closing bracket. The length is needed because readlink() does
        // not end the text with a NUL.
        const quint64 inode = QByteArray(link + 8, int(n) - 9).toULongLong();
        QVERIFY(!QCoro::waitFor(waitForSocketClose({inode}, std::chrono::milliseconds(0))));
        // The wait below runs an event loop, so this timer fires in the middle of it and the
        // socket closes while it is being watched.
        QTimer::singleShot(200, &server, [&server] { server.close(); });
        QVERIFY(QCoro::waitFor(waitForSocketClose({inode}, std::chrono::seconds(3))));
    }
};

// Supplies a main() with a QCoreApplication, which the timer and the waits need, and no display.
QTEST_GUILESS_MAIN(TestSocketHolders)
#include "tst_socketholders.moc"
