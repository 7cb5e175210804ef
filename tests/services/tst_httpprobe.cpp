/*
 * Runs HTTPProbe against small local servers and checks its verdict, its time limits and the
 * descriptors it leaves behind. The probe helper turns the coroutine into a plain call by running
 * the event loop, which also lets a server in the test's own thread answer meanwhile. Two tests
 * start many tasks before waiting for the first, so that the probes overlap. readAnswer is tested
 * on byte strings alone, apart from the network: it says yes, no or not yet, and its verdict must
 * not depend on how the bytes are cut.
 */
#include "services/HTTPProbe.h"
#include "support/ScriptedServer.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>
#include <sys/resource.h>

namespace {
bool probe(const QString& host, quint16 port) {
    return QCoro::waitFor(HTTPProbe::isHTTP(host, port));
}

// Adds the user and system time of the calling thread alone, in milliseconds: 1 s and 250000 µs
// give 1250.
double threadCpuMs() {
    rusage usage{};
    ::getrusage(RUSAGE_THREAD, &usage);
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
}

// The entries are links, and those of sockets and pipes point at no real path, so QDir would omit
// them without the System flag. The descriptor used for the listing is counted too, but cancels
// out between two counts.
int openDescriptors() {
    return int(
        QDir("/proc/self/fd").entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::System).size());
}
} // namespace

class TestHTTPProbe : public QObject {
    Q_OBJECT
private slots:
    // Host forms the monitor passes: "localhost" for loopback binds, and the literal address in
    // brackets for IPv6. "localhost" is both loopbacks: a server on ::1 alone is found through it too.
    void anyHTTPStatusIsAHit_data() {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("host");
        QTest::newRow("200 on IPv4") << response("200 OK") << "127.0.0.1"
                                     << "localhost";
        QTest::newRow("404") << response("404 Not Found") << "127.0.0.1"
                             << "127.0.0.1";
        QTest::newRow("500") << response("500 Internal Server Error") << "127.0.0.1"
                             << "localhost";
        QTest::newRow("200 on IPv6") << response("200 OK") << "::1"
                                     << "[::1]";
        QTest::newRow("IPv6 alone, asked as localhost") << response("200 OK") << "::1"
                                                        << "localhost";
        QTest::newRow("HTTP/1.0 reply") << QByteArray("HTTP/1.0 200 OK\r\n\r\n") << "127.0.0.1"
                                        << "localhost";
    }
    void anyHTTPStatusIsAHit() {
        QFETCH(QByteArray, reply);
        QFETCH(QString, address);
        QFETCH(QString, host);
        ScriptedServer server(ScriptedServer::Mode::http, reply);
        if (!server.listen(QHostAddress(address))) QSKIP("no such loopback address here");
        QVERIFY(probe(host, server.serverPort()));
        // Every request is one HEAD for "/" (a Tidewell running on this machine may knock as well).
        QVERIFY(!server.requestLines.isEmpty());
        for (const QByteArray& line : server.requestLines)
            QCOMPARE(line, QByteArray("HEAD / HTTP/1.1"));
    }

    void redirectIsAHitAndNotFollowed() {
        ScriptedServer target(ScriptedServer::Mode::http, response("200 OK"));
        QVERIFY(target.listen(QHostAddress::LocalHost));
        // The target listens first because its port goes into this header. It is a live server, so
        // a probe that followed the redirect would leave a request line with /x there.
        const QByteArray location =
            "Location: http://127.0.0.1:" + QByteArray::number(target.serverPort()) + "/x\r\n";
        ScriptedServer redirecting(ScriptedServer::Mode::http, response("301 Moved Permanently", location));
        QVERIFY(redirecting.listen(QHostAddress::LocalHost));

        QVERIFY(probe("localhost", redirecting.serverPort()));
        QTest::qWait(100);
        // The redirect's location was never asked for.
        for (const QByteArray& line : target.requestLines)
            QVERIFY(!line.contains("/x"));
    }

    void missesAreFalse_data() {
        // The start of a MySQL server greeting: length, sequence, protocol 10, version.
        static const char mysqlBanner[] = "\x4a\x00\x00\x00\x0a"
                                          "8.0.36\x00 mysql_native_password";
        QTest::addColumn<int>("mode");
        QTest::addColumn<QByteArray>("reply");
        // The mode travels as an int and is cast back in the test. The banner holds zero bytes, so
        // its length comes from sizeof, less the terminator; fromRawData does not copy, so the
        // array must be static to outlive this function.
        QTest::newRow("database banner") << int(ScriptedServer::Mode::banner)
                                         << QByteArray::fromRawData(mysqlBanner, sizeof mysqlBanner - 1);
        QTest::newRow("text banner") << int(ScriptedServer::Mode::banner)
                                     << QByteArray("SSH-2.0-OpenSSH_9.2\r\n");
        QTest::newRow("garbage after the request")
            << int(ScriptedServer::Mode::http) << QByteArray("-ERR unknown command\r\n");
        QTest::newRow("silent") << int(ScriptedServer::Mode::silent) << QByteArray();
        QTest::newRow("hangs up at once") << int(ScriptedServer::Mode::hangUp) << QByteArray();
    }
    void missesAreFalse() {
        QFETCH(int, mode);
        QFETCH(QByteArray, reply);
        ScriptedServer server(ScriptedServer::Mode(mode), reply);
        QVERIFY(server.listen(QHostAddress::LocalHost));
        QElapsedTimer clock;
        clock.start();
        // Read once the server is set up, so that its cost is not charged to the probe. Elapsed
        // time could not tell a sleeping wait from a busy loop.
        const double cpuBefore = threadCpuMs();
        QVERIFY(!probe("127.0.0.1", server.serverPort()));
        // Bounded by the half-second limit (generously: the machine may be busy).
        QVERIFY2(clock.elapsed() < 2000, qPrintable(QString::number(clock.elapsed())));
        // Waiting is not working: a peer that hangs up must not keep the probe spinning until its limit.
        const double cpu = threadCpuMs() - cpuBefore;
        QVERIFY2(cpu < 100, qPrintable(QString("%1 ms of CPU").arg(cpu)));
    }

    void closedPortIsAMiss() {
        // The system picks a free port, and closing it leaves nothing listening there. The number
        // is read before close, since serverPort gives 0 afterwards.
        QTcpServer placeholder;
        QVERIFY(placeholder.listen(QHostAddress::LocalHost));
        const quint16 port = placeholder.serverPort();
        placeholder.close();
        QVERIFY(!probe("localhost", port));
    }

    void hostThatCannotFormAURLSendsNothing() {
        QVERIFY(!probe("bad host", 80));
        QVERIFY(!probe("[fe80::1%lo0]", 80));
        QVERIFY(!probe("", 80));
    }

    void manyProbesAtOnceLeaveNothingOpen() {
        const int before = openDescriptors();
        std::vector<std::unique_ptr<ScriptedServer>> servers;
        std::vector<QCoro::Task<bool>> probes;
        for (int i = 0; i < 50; ++i) {
            // Servers 0, 3, 6 and so on to 48 stay silent, 17 of them, and the other 33 answer.
            // The check below uses the same i % 3, so probes must keep the servers' order.
            const auto mode = i % 3 == 0 ? ScriptedServer::Mode::silent : ScriptedServer::Mode::http;
            servers.push_back(std::make_unique<ScriptedServer>(mode, response("204 No Content")));
            QVERIFY(servers.back()->listen(QHostAddress::LocalHost));
        }
        // A QCoro task starts running when it is created, so all 50 are under way before the next
        // loop waits for the first.
        for (const auto& s : servers)
            probes.push_back(HTTPProbe::isHTTP("localhost", s->serverPort()));
        for (int i = 0; i < 50; ++i)
            QCOMPARE(QCoro::waitFor(probes[i]), i % 3 != 0);

        servers.clear();
        // Running the event loop lets deferred deletions happen before the descriptors are counted
        // again.
        QTest::qWait(200);
        QVERIFY2(openDescriptors() <= before + 2,
                 qPrintable(QString("%1 descriptors before, %2 after").arg(before).arg(openDescriptors())));
    }

    void answers_data() {
        QTest::addColumn<QByteArray>("received");
        // An empty verdict means that more must be read. A status line by itself is such a case:
        // the blank line after the headers has to arrive first.
        QTest::addColumn<std::optional<bool>>("verdict");
        QTest::newRow("whole response") << response("200 OK") << std::optional(true);
        QTest::newRow("status line alone, headers to come")
            << QByteArray("HTTP/1.1 200 OK\r\n") << std::optional<bool>();
        QTest::newRow("part of a status line") << QByteArray("HTT") << std::optional<bool>();
        QTest::newRow("HTTP/2-style version") << QByteArray("HTTP/2 404\r\n\r\n") << std::optional(true);
        QTest::newRow("not HTTP") << QByteArray("SSH-2.0-OpenSSH\r\n") << std::optional(false);
        QTest::newRow("HTTP-looking garbage") << QByteArray("HTTP/1.1 abc\r\n\r\n") << std::optional(false);
        // These 313 bytes hold no line end, yet waiting for one must stop. The next row completes
        // the same line and must fail too, or the verdict would depend on how the answer was
        // split.
        QTest::newRow("endless first line")
            << QByteArray("HTTP/1.1 200 ") + QByteArray(300, 'x') << std::optional(false);
        QTest::newRow("a status line too long, in one piece")
            << QByteArray("HTTP/1.1 200 ") + QByteArray(300, 'x') + "\r\n\r\n"
            << std::optional(false);
        QTest::newRow("bare LF") << QByteArray("HTTP/1.1 200 OK\nServer: tiny\n\n") << std::optional(true);
        QTest::newRow("bare LF, then CR LF") << QByteArray("HTTP/1.0 404 Nope\n\r\n") << std::optional(true);
        // The 20 bytes before the filler and 65515 x make 65535, one short of 64 × 1024; four
        // closing bytes bring the total to 65539. It must be a hit, and cuts inside those four
        // bytes must stay undecided.
        QTest::newRow("headers that end right at the limit")
            << QByteArray("HTTP/1.1 200 OK\r\nX: ") + QByteArray(64 * 1024 - 21, 'x') + "\r\n\r\n"
            << std::optional(true);
        QTest::newRow("headers past the limit")
            << QByteArray("HTTP/1.1 200 OK\r\nX: ") + QByteArray(70 * 1024, 'x') + "\r\n\r\n"
            << std::optional(false);
    }
    // However TCP cuts the answer, the probe decides as it would on the whole: the first verdict of
    // any prefix is the verdict of the whole, and no prefix decides an answer still incomplete.
    void answers() {
        QFETCH(QByteArray, received);
        QFETCH(std::optional<bool>, verdict);
        QCOMPARE(HTTPProbe::readAnswer(received), verdict);
        // Every cut of a short answer; of a long one the first and last few thousand, where its limits are.
        QList<qsizetype> cuts;
        for (qsizetype cut = 0; cut < received.size(); ++cut)
            if (cut < 4096 || cut > received.size() - 4096) cuts.append(cut);
        // In a row without a verdict, any decided prefix fails the comparison. Otherwise the loop
        // stops at the first decided one, as a reader of the stream would.
        for (const qsizetype cut : std::as_const(cuts)) {
            const auto early = HTTPProbe::readAnswer(received.left(cut));
            if (!early) continue;
            QVERIFY2(early == verdict, qPrintable(QString("decided at byte %1").arg(cut)));
            break;
        }
    }

    // The 0.3 s limit counts from the last data, the 0.5 s limit from the start.
    void timeLimits_data() {
        QTest::addColumn<QList<int>>("sendAtMs"); // one piece of the answer at each time after the request
        QTest::addColumn<bool>("hit");
        QTest::addColumn<int>("atMostMs");
        // The gaps are 150 and 250 ms, both under 0.3 s, and the end comes before 0.5 s. In the
        // last row no gap exceeds 100 ms, so the overall limit must end it, well before the last
        // piece at 1200 ms.
        QTest::newRow("status line at 0.15 s, the rest at 0.4 s") << QList<int>{150, 400} << true << 2000;
        QTest::newRow("nothing for 0.35 s") << QList<int>{350} << false << 2000;
        QTest::newRow("a byte every 0.1 s forever is cut at 0.5 s")
            << QList<int>{100, 200, 300, 400, 500, 600, 700, 800, 900, 1000, 1100, 1200} << false << 1000;
    }
    void timeLimits() {
        QFETCH(QList<int>, sendAtMs);
        QFETCH(bool, hit);
        QFETCH(int, atMostMs);
        const QByteArray whole = response("200 OK");
        QList<QByteArray> pieces;
        // The number of times picks the shape: two split the response after its status line, one
        // sends it whole, and more send a header that grows by one x and never ends.
        if (sendAtMs.size() == 2) {
            pieces = {whole.left(whole.indexOf("\r\n") + 2), whole.mid(whole.indexOf("\r\n") + 2)};
        } else if (sendAtMs.size() == 1) {
            pieces = {whole};
        } else {
            for (int i = 0; i < sendAtMs.size(); ++i)
                pieces.append(QByteArray(i == 0 ? "HTTP/1.1 200 OK\r\nX: " : "x"));
        }
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost));
        // The times count from the moment the connection is taken. The socket is the timers'
        // context, so pieces still due when it is destroyed are dropped.
        connect(&server, &QTcpServer::newConnection, this, [&] {
            QTcpSocket* socket = server.nextPendingConnection();
            for (int i = 0; i < sendAtMs.size(); ++i)
                QTimer::singleShot(sendAtMs[i], socket,
                                   [socket, piece = pieces[i]] { socket->write(piece); });
        });
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(probe("127.0.0.1", server.serverPort()), hit);
        QVERIFY2(clock.elapsed() < atMostMs, qPrintable(QString::number(clock.elapsed())));
    }

    // Servers that never answer, in another process so that only the probes' descriptors count here:
    // one that accepts and stays silent, one whose accept queue is full (connections never complete).
    void unansweredProbesLeaveNothingOpen_data() {
        QTest::addColumn<QString>("server");
        // The script prints the port the system chose, flushed because output to a pipe is
        // buffered. Accepted sockets are kept in a list, since Python would close them once
        // unreferenced.
        QTest::newRow("accepts and never answers")
            << "import socket,sys,time\ns=socket.socket();s.bind(('127.0.0.1',0));s.listen(200)\n"
               "print(s.getsockname()[1],flush=True)\nheld=[]\n"
               "while True: held.append(s.accept())";
        QTest::newRow("full accept queue")
            << "import socket,sys,time\ns=socket.socket();s.bind(('127.0.0.1',0));s.listen(0)\n"
               "print(s.getsockname()[1],flush=True)\ntime.sleep(120)";
    }
    void unansweredProbesLeaveNothingOpen() {
        QFETCH(QString, server);
        QProcess python;
        python.start("/usr/bin/python3", {"-c", server});
        QVERIFY(python.waitForReadyRead(20000));
        const quint16 port = quint16(python.readLine().trimmed().toUInt());
        QVERIFY(port > 0);
        // One probe first, so that what the first use sets up once is not counted.
        QVERIFY(!probe("127.0.0.1", port));
        const int before = openDescriptors();
        // Four rounds of 25 make 100 probes, so even an occasional lost descriptor would show. The
        // tasks of one round are destroyed before the next begins.
        for (int round = 0; round < 4; ++round) {
            std::vector<QCoro::Task<bool>> probes;
            for (int i = 0; i < 25; ++i)
                probes.push_back(HTTPProbe::isHTTP("127.0.0.1", port));
            for (auto& p : probes)
                QVERIFY(!QCoro::waitFor(p));
        }
        QCOMPARE(openDescriptors(), before);
        python.kill();
        python.waitForFinished();
    }
};

// Sockets, timers and QProcess need no display, so a core application is enough.
QTEST_GUILESS_MAIN(TestHTTPProbe)
#include "tst_httpprobe.moc"
