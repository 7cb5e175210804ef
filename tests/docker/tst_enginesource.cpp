#include "docker/ContainerActions.h"
#include "docker/ContainerSource.h"
#include "support/StandInEngine.h"
#include "support/Unprivileged.h"

#include <QCoroTask>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace std::chrono_literals;

namespace {
const QByteArray dockerListing = R"([{"Id":"6ec57d4e7adf440274c6064fdee345f27f2a5947504afd57fc27c34ddd98f192",
 "Names":["/web1"],"Ports":[{"IP":"127.0.0.1","PrivatePort":80,"PublicPort":18380,"Type":"tcp"}],"Labels":{},
 "State":"running"}])";
const QByteArray twoContainers = R"([{"Id":"6ec57d4e7adf440274c6064fdee345f27f2a5947504afd57fc27c34ddd98f192",
 "Names":["/web1"],"Ports":[{"IP":"127.0.0.1","PrivatePort":80,"PublicPort":18380,"Type":"tcp"}],"Labels":{}},
 {"Id":"08ce1a7e938a52c9488a3f8b9ff68d8ef06db34566357744e784144d7c636bca","Names":["/web2"],
 "Ports":[{"IP":"0.0.0.0","PrivatePort":80,"PublicPort":18381,"Type":"tcp"}],
 "Labels":{"com.docker.compose.project":"demo","com.docker.compose.service":"api"}}])";
const QByteArray startEvent =
    R"({"status":"start","id":"08ce1a7e938a","Type":"container","Action":"start","Actor":{"ID":"08ce1a7e938a","Attributes":{"name":"web2"}},"scope":"local","time":1798984108})";

QStringList names(const QList<DockerContainer>& containers) {
    QStringList found;
    for (const DockerContainer& c : containers)
        found << c.name;
    return found;
}

EndpointEnvironment hostIs(const QString& host) {
    return {host, {}, QDir::tempPath() + "/no-docker-config", {}};
}

// A stand-in engine that lists web1, and a source that follows its events.
struct FollowedEngine {
    StandInEngine engine;
    ContainerSource source;
    QSignalSpy changed;
    explicit FollowedEngine(const QString& socket)
        : engine(socket), source(hostIs("unix://" + socket)), changed(&source, &ContainerSource::changed) {
        engine.listing = dockerListing;
    }
};
} // namespace

class TestEngineSource : public QObject {
    Q_OBJECT
    QTemporaryDir dir;
    QString socket;

private slots:
    void init() {
        QVERIFY(dir.isValid());
        socket = dir.filePath("engine.sock");
    }

    // Listed from the API, the engine named by its answer; while its events are followed a listing asks
    // it nothing, and an event has the next listing ask again.
    void theListingFollowsTheEngineEvents() {
        FollowedEngine followed(socket);
        auto& [engine, source, changed] = followed;
        QTRY_COMPARE_WITH_TIMEOUT(engine.openStreams(), 1, 10000);
        QVERIFY(changed.wait(5000) || changed.count() > 0); // the stream's start says: read it again

        const auto first = QCoro::waitFor(source.list());
        QCOMPARE(names(first), QStringList{"web1"});
        QCOMPARE(first[0].endpoint, socket);
        QCOMPARE(first[0].engine, ContainerEngine::docker);
        QVERIFY(source.isFollowed());
        const int asked = engine.requestsFor("GET /containers/json");
        for (int pass = 0; pass < 3; ++pass)
            QCOMPARE(names(QCoro::waitFor(source.list())), QStringList{"web1"});
        QCOMPARE(engine.requestsFor("GET /containers/json"), asked);

        engine.listing = twoContainers;
        changed.clear();
        engine.sendEvent(startEvent);
        QVERIFY(changed.wait(5000));
        QVERIFY(!source.isFollowed());
        const auto second = QCoro::waitFor(source.list());
        QCOMPARE(names(second), (QStringList{"web1", "web2"}));
        QCOMPARE(second[1].project, QString("demo"));
        QCOMPARE(engine.requestsFor("GET /containers/json"), asked + 1);
        // Only container events count: the engine is asked for those alone.
        QVERIFY(engine.requests.contains(
            "GET /events?filters=%7B%22type%22%3A%5B%22container%22%5D%7D HTTP/1.1"));
    }

    // Recorded from Docker 20.10 and Podman 4.3.1: what changes a container's ports counts, nothing else.
    void eventsThatCount_data() {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<bool>("counts");
        QTest::newRow("Docker's start")
            << QByteArray(
                   R"({"status":"start","id":"08ce1a7e938a52c9488a3f8b9ff68d8ef06db34566357744e784144d7c636bca","from":"twbox:1","Type":"container","Action":"start","Actor":{"ID":"08ce1a7e938a52c9488a3f8b9ff68d8ef06db34566357744e784144d7c636bca","Attributes":{"com.docker.compose.project":"demo","com.docker.compose.service":"api","image":"twbox:1","name":"web2"}},"scope":"local","time":1798984108,"timeNano":1798984108734194085})")
            << true;
        QTest::newRow("Podman's remove")
            << QByteArray(
                   R"({"status":"remove","id":"e7a1a5a80b25e88136decd30d302d3ab77c7898f004fc7eda16252165d177713","from":"localhost/twbox:1","Type":"container","Action":"remove","Actor":{"ID":"e7a1a5a80b25e88136decd30d302d3ab77c7898f004fc7eda16252165d177713","Attributes":{"com.docker.compose.project":"demo","com.docker.compose.service":"web","containerExitCode":"0","image":"localhost/twbox:1","name":"pweb","podId":""}},"scope":"local","time":1798984659,"timeNano":1798984659255725472})")
            << true;
        for (const char* action : {"die", "stop", "destroy", "pause", "unpause"})
            QTest::newRow(action) << "{\"Type\":\"container\",\"Action\":\"" + QByteArray(action) + "\"}"
                                  << true;
        QTest::newRow("create") << QByteArray(R"({"Type":"container","Action":"create"})") << false;
        QTest::newRow("health") << QByteArray(R"({"Type":"container","Action":"health_status: healthy"})")
                                << false;
        QTest::newRow("a network's") << QByteArray(R"({"Type":"network","Action":"connect"})") << false;
        QTest::newRow("garbage") << QByteArray("\x7f{") << false;
    }
    void eventsThatCount() {
        QFETCH(QByteArray, line);
        QFETCH(bool, counts);
        QCOMPARE(isContainerChange(line), counts);
    }

    // Podman's compatible API is the same listing; its Server header names it.
    void podmanIsToldByItsAnswer() {
        StandInEngine engine(socket, "Libpod/4.3.1 (linux)");
        engine.listing = dockerListing;
        ContainerSource source(hostIs("unix://" + socket), ContainerSource::Following::none);
        const auto listed = QCoro::waitFor(source.list());
        QCOMPARE(listed.size(), 1);
        QCOMPARE(listed[0].engine, ContainerEngine::podman);
        QVERIFY(!source.isFollowed()); // a source that follows nothing asks every time
    }

    // A stream that is cut is connected again, and what happened meanwhile is read again; an engine
    // that goes away takes its containers with it, and one that comes back is followed again.
    void aCutStreamAndARestartedEngine() {
        FollowedEngine followed(socket);
        auto& [engine, source, changed] = followed;
        QTRY_COMPARE_WITH_TIMEOUT(engine.openStreams(), 1, 10000);
        QCOMPARE(QCoro::waitFor(source.list()).size(), 1);

        changed.clear();
        engine.cutStreams();
        QTRY_VERIFY_WITH_TIMEOUT(!source.isFollowed(), 5000);
        QTRY_COMPARE_WITH_TIMEOUT(engine.requestsFor("GET /events"), 2, 10000); // after about 1 s
        // The stream's end and its return each say so; what the source lists after that is current.
        QTRY_COMPARE_WITH_TIMEOUT(changed.count(), 2, 5000);
        QCOMPARE(QCoro::waitFor(source.list()).size(), 1);
        QVERIFY(source.isFollowed());

        engine.stop();
        QCOMPARE(QCoro::waitFor(source.list()), QList<DockerContainer>{});

        QVERIFY(engine.start());
        // Tries come 1, 2, 4 … s apart; the listing asks an engine that is not followed itself.
        QCOMPARE(QCoro::waitFor(source.list()).size(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(engine.openStreams() == 1, 40000);
    }

    // A bad answer keeps what the last good one said, each container saying why; one more good answer
    // clears it.
    void badAnswersKeepTheLastGoodOne_data() {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("reason");
        QTest::newRow("garbage") << QByteArray("\x01\x02 not json") << int(StandInEngine::Listing::answer)
                                 << "answered its listing with no list";
        QTest::newRow("an object") << QByteArray(R"({"message":"busy"})")
                                   << int(StandInEngine::Listing::answer)
                                   << "answered its listing with no list";
        QTest::newRow("100 MiB") << QByteArray() << int(StandInEngine::Listing::huge)
                                 << "answered more than 16 MiB";
        QTest::newRow("no answer") << QByteArray() << int(StandInEngine::Listing::hang) << "timed out";
    }
    void badAnswersKeepTheLastGoodOne() {
        QFETCH(QByteArray, answer);
        QFETCH(int, mode);
        QFETCH(QString, reason);
        StandInEngine engine(socket);
        engine.listing = dockerListing;
        ContainerSource source(hostIs("unix://" + socket), ContainerSource::Following::none);
        QCOMPARE(QCoro::waitFor(source.list()).value(0).listingFailure, QString());

        engine.listing = answer;
        engine.listingMode = StandInEngine::Listing(mode);
        const auto kept = QCoro::waitFor(source.list());
        QCOMPARE(names(kept), QStringList{"web1"});
        QVERIFY2(kept[0].listingFailure.contains(reason), qPrintable(kept[0].listingFailure));

        engine.listing = dockerListing;
        engine.listingMode = StandInEngine::Listing::answer;
        QCOMPARE(QCoro::waitFor(source.list()).value(0).listingFailure, QString());
    }

    // An engine reached some other way than a unix socket is asked by its client; so is one whose socket
    // this user may not open (docker's group), as an unprivileged user finds it.
    void theClientListsWhereNoSocketCanBeAsked() {
        const QString client = dir.filePath("bin/docker");
        QDir().mkpath(dir.filePath("bin"));
        QFile script(client);
        QVERIFY(script.open(QIODevice::WriteOnly));
        script.write("#!/bin/sh\necho "
                     "'{\"ID\":\"c1\",\"Names\":\"by-client\",\"Labels\":\"\",\"Ports\":\"127.0.0.1:9000->80/"
                     "tcp\"}'\n");
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther);
        DockerLocator locator({client});

        for (const QString& host :
             {QStringLiteral("ssh://me@build"), QStringLiteral("tcp://127.0.0.1:2375")}) {
            ContainerSource source(hostIs(host), ContainerSource::Following::events, locator);
            QCOMPARE(names(QCoro::waitFor(source.list())), QStringList{"by-client"});
            QVERIFY(!source.isFollowed());
        }

        // The socket closed to others, as the engine's docker group has it; the program as another user.
        if (::geteuid() != 0) SKIP_OR_FAIL_IN_CI("an unprivileged user is made only by root");
        StandInEngine engine(socket);
        QVERIFY(QFile::setPermissions(socket, QFile::ReadOwner | QFile::WriteOwner));
        QVERIFY(QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                                      QFile::ReadOther | QFile::ExeOther));
        QProcess program;
        program.setProcessEnvironment([&] {
            auto e = QProcessEnvironment::systemEnvironment();
            e.insert("TIDEWELL_ENGINE_SOCKET", socket);
            e.insert("TIDEWELL_CLIENT", client);
            return e;
        }());
        program.start("setpriv", asUnprivileged()
                                     << QCoreApplication::applicationFilePath() << "--as-other-user");
        QVERIFY(program.waitForFinished(30000));
        QCOMPARE(QString::fromUtf8(program.readAllStandardOutput()).trimmed(), QString("by-client"));
        QCOMPARE(engine.requestsFor("GET"), 0);
    }

    // Stop goes to the API of the engine the container was listed from; the engine's refusal is its
    // message, and an id that is not an engine's never reaches it.
    void stopGoesThroughTheAPI_data() {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QByteArray>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("failure"); // empty: stopped
        QTest::newRow("stopped") << "6ec57d4e7adf" << QByteArray("204 No Content") << QByteArray() << "";
        QTest::newRow("already stopped")
            << "6ec57d4e7adf" << QByteArray("304 Not Modified") << QByteArray() << "";
        QTest::newRow("gone") << "6ec57d4e7adf" << QByteArray("404 Not Found")
                              << QByteArray(R"({"message":"No such container: 6ec57d4e7adf"})")
                              << "No such container: 6ec57d4e7adf";
        QTest::newRow("no message") << "6ec57d4e7adf" << QByteArray("500 Internal Server Error")
                                    << QByteArray("oops") << "The engine answered HTTP 500";
        QTest::newRow("a path in the id")
            << "../../images/x" << QByteArray("204 No Content") << QByteArray() << "is not a container's id";
        // No status: the engine has stopped, and its socket is gone.
        QTest::newRow("the engine has stopped")
            << "6ec57d4e7adf" << QByteArray() << QByteArray() << "The container engine is not running";
    }
    void stopGoesThroughTheAPI() {
        QFETCH(QString, id);
        QFETCH(QByteArray, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, failure);
        StandInEngine engine(socket);
        engine.stopStatus = status;
        engine.stopBody = body;
        if (status.isEmpty()) engine.stop();
        DockerLocator noClient({});
        DockerAction action = DockerAction::stopContainer(id, "web1");
        action.endpoint = socket;
        const auto result = QCoro::waitFor(runAction(action, noClient));
        if (failure.isEmpty()) {
            QVERIFY2(result, qPrintable(result ? QString() : result.error().description()));
            QCOMPARE(engine.requests,
                     QList<QByteArray>{"POST /containers/" + id.toLatin1() + "/stop HTTP/1.1"});
        } else {
            QVERIFY(!result);
            QVERIFY2(result.error().description().contains(failure),
                     qPrintable(result.error().description()));
            if (id.contains(u'/')) QCOMPARE(engine.requests, QList<QByteArray>{});
        }
    }
};

// The unprivileged side of theClientListsWhereNoSocketCanBeAsked: the standard socket stands in at
// TIDEWELL_ENGINE_SOCKET, and what the source lists is printed.
int listAsOtherUser() {
    DockerLocator locator({qEnvironmentVariable("TIDEWELL_CLIENT")});
    ContainerSource source(hostIs("unix://" + qEnvironmentVariable("TIDEWELL_ENGINE_SOCKET")),
                           ContainerSource::Following::none, locator);
    for (const DockerContainer& c : QCoro::waitFor(source.list()))
        printf("%s\n", qPrintable(c.name));
    return 0;
}

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (app.arguments().contains("--as-other-user")) return listAsOtherUser();
    TestEngineSource test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_enginesource.moc"
