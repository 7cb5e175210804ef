#include "services/HTTPProbe.h"
#include "support/ScriptedServer.h"

#include <QDir>
#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

namespace {
bool probe(const QString& host, quint16 port) {
    return QCoro::waitFor(HTTPProbe::isHTTP(host, port));
}

int openDescriptors() {
    return int(
        QDir("/proc/self/fd").entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::System).size());
}
} // namespace

class TestHTTPProbe : public QObject {
    Q_OBJECT
private slots:
    void anyHTTPStatusIsAHit_data() {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("address");
        QTest::newRow("200 on IPv4") << response("200 OK") << "127.0.0.1";
        QTest::newRow("404") << response("404 Not Found") << "127.0.0.1";
        QTest::newRow("500") << response("500 Internal Server Error") << "127.0.0.1";
        QTest::newRow("200 on IPv6") << response("200 OK") << "::1";
        QTest::newRow("HTTP/1.0 reply") << QByteArray("HTTP/1.0 200 OK\r\n\r\n") << "127.0.0.1";
    }
    void anyHTTPStatusIsAHit() {
        QFETCH(QByteArray, reply);
        QFETCH(QString, address);
        ScriptedServer server(ScriptedServer::Mode::http, reply);
        if (!server.listen(QHostAddress(address))) QSKIP("no such loopback address here");
        // Host forms the monitor passes: "localhost" for loopback binds (which resolves to ::1 only on
        // some machines), and the literal address in brackets for IPv6.
        const QString host = address.contains(':') ? "[" + address + "]" : "localhost";
        QVERIFY(probe(host, server.serverPort()));
        // Every request is one HEAD for "/" (a Tidewell running on this machine may knock as well).
        QVERIFY(!server.requestLines.isEmpty());
        for (const QByteArray& line : server.requestLines)
            QCOMPARE(line, QByteArray("HEAD / HTTP/1.1"));
    }

    void redirectIsAHitAndNotFollowed() {
        ScriptedServer target(ScriptedServer::Mode::http, response("200 OK"));
        QVERIFY(target.listen(QHostAddress::LocalHost));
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
        QTest::newRow("database banner") << int(ScriptedServer::Mode::banner)
                                         << QByteArray::fromRawData(mysqlBanner, sizeof mysqlBanner - 1);
        QTest::newRow("text banner") << int(ScriptedServer::Mode::banner)
                                     << QByteArray("SSH-2.0-OpenSSH_9.2\r\n");
        QTest::newRow("garbage after the request")
            << int(ScriptedServer::Mode::http) << QByteArray("-ERR unknown command\r\n");
        QTest::newRow("silent") << int(ScriptedServer::Mode::silent) << QByteArray();
    }
    void missesAreFalse() {
        QFETCH(int, mode);
        QFETCH(QByteArray, reply);
        ScriptedServer server(ScriptedServer::Mode(mode), reply);
        QVERIFY(server.listen(QHostAddress::LocalHost));
        QElapsedTimer clock;
        clock.start();
        QVERIFY(!probe("127.0.0.1", server.serverPort()));
        // Bounded by the half-second limit (generously: the machine may be busy).
        QVERIFY2(clock.elapsed() < 2000, qPrintable(QString::number(clock.elapsed())));
    }

    void closedPortIsAMiss() {
        QTcpServer placeholder;
        QVERIFY(placeholder.listen(QHostAddress::LocalHost));
        const quint16 port = placeholder.serverPort();
        placeholder.close();
        QVERIFY(!probe("localhost", port));
    }

    void hostThatCannotFormAURLSendsNothing() {
        QVERIFY(!probe("bad host", 80));
        QVERIFY(!probe("[fe80::1%lo0]", 80));
    }

    void manyProbesAtOnceLeaveNothingOpen() {
        const int before = openDescriptors();
        std::vector<std::unique_ptr<ScriptedServer>> servers;
        std::vector<QCoro::Task<bool>> probes;
        for (int i = 0; i < 50; ++i) {
            const auto mode = i % 3 == 0 ? ScriptedServer::Mode::silent : ScriptedServer::Mode::http;
            servers.push_back(std::make_unique<ScriptedServer>(mode, response("204 No Content")));
            QVERIFY(servers.back()->listen(QHostAddress::LocalHost));
        }
        for (const auto& s : servers)
            probes.push_back(HTTPProbe::isHTTP("localhost", s->serverPort()));
        for (int i = 0; i < 50; ++i)
            QCOMPARE(QCoro::waitFor(probes[i]), i % 3 != 0);

        servers.clear();
        QTest::qWait(200);
        QVERIFY2(openDescriptors() <= before + 2,
                 qPrintable(QString("%1 descriptors before, %2 after").arg(before).arg(openDescriptors())));
        QCOMPARE(HTTPProbe::client().findChildren<QNetworkReply*>().size(), 0);
    }
};

QTEST_GUILESS_MAIN(TestHTTPProbe)
#include "tst_httpprobe.moc"
