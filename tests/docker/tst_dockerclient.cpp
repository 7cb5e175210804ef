#include "docker/ContainerActions.h"
#include "docker/ContainerListing.h"
#include "support/Script.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// QTest::addColumn and QFETCH carry a DockerAction through Qt's metatype system, which has to know
// the type.
Q_DECLARE_METATYPE(DockerAction)

namespace {
// A file that cannot be opened reads as empty text, so comparing it with an expected command line
// fails just as a wrong command line would.
QString readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// Puts the stand-in client at `path`, with the listing it prints in ps mode.
void installFakeClient(const QString& path) {
    // QFile::copy creates no folders, so the parent has to exist first.
    QDir().mkpath(QFileInfo(path).path());
    // QFile::copy refuses to replace an existing file; removing it lets a test install at the same
    // path again.
    QFile::remove(path);
    QVERIFY(QFile::copy(FAKE_DOCKER, path));
    // One JSON object per line, as docker prints with the {{json .}} format. The second container
    // publishes 8025 on both IPv4 and IPv6 and merely exposes 1025, which the listing test expects
    // to come out as one mapping.
    QFile listing(QFileInfo(path).path() + "/ps-output");
    QVERIFY(listing.open(QIODevice::WriteOnly));
    listing.write(
        R"({"ID":"b24f9a61c3d8e7a0","Names":"shop-redis-1","Labels":"com.docker.compose.project=shop,com.docker.compose.service=redis","Ports":"127.0.0.1:6379->6379/tcp"})"
        "\n"
        R"({"ID":"3f9c2a7d41b06e58","Names":"mailpit","Labels":"","Ports":"0.0.0.0:8025->8025/tcp, :::8025->8025/tcp, 1025/tcp"})"
        "\n");
}

struct Mode {
    explicit Mode(const char* mode) { qputenv("FAKE_DOCKER_MODE", mode); }
    ~Mode() { qunsetenv("FAKE_DOCKER_MODE"); }
};
} // namespace

class TestDockerClient : public QObject {
    Q_OBJECT
    QTemporaryDir home;
    QString client; // ~/.docker/bin/docker under the temporary home

private slots:
    void initTestCase() {
        QVERIFY(home.isValid());
        // Has to come before anything asks for the candidates, since one of them lies under the
        // home folder.
        qputenv("HOME", home.path().toUtf8());
        client = home.path() + "/.docker/bin/docker";
        installFakeClient(client);
    }

    void candidatesInOrderWithHomeExpanded() {
        // The order is part of the contract: the locator settles on the first usable entry, so the
        // client in the home folder goes before the one in /usr/bin.
        QCOMPARE(dockerCandidates(),
                 (QStringList{"/usr/local/bin/docker", client, "/usr/bin/docker", "/snap/bin/docker"}));
    }

    void locatorTakesTheFirstAndRemembersIt() {
        QTemporaryDir dir;
        const QString first = dir.filePath("a/docker"), second = dir.filePath("b/docker");
        const QString notExecutable = dir.filePath("n/docker");
        QDir().mkpath(dir.filePath("n"));
        // Opening for writing creates an empty file without execute permission: it exists, yet the
        // search has to pass it over.
        QFile(notExecutable).open(QIODevice::WriteOnly);
        installFakeClient(second);

        DockerLocator locator({dir.filePath("missing/docker"), notExecutable, first, second});
        // The first entry is missing, the second is not executable and the third is not installed
        // yet, which leaves b/docker.
        QCOMPARE(locator.locate(), std::optional(second));
        installFakeClient(first);
        QCOMPARE(locator.locate(), std::optional(second)); // remembered once found

        DockerLocator late({first});
        // The file was installed a few lines above, so it has to go before this locator's first
        // search for that search to fail.
        QFile::remove(first);
        QCOMPARE(late.locate(), std::nullopt);
        installFakeClient(first);
        QCOMPARE(late.locate(), std::optional(first)); // a failed search is not remembered
    }

    void listingRunsTheExactCommandInItsEnvironment() {
        Mode mode("ps");
        DockerLocator locator({client});
        const auto containers = QCoro::waitFor(listContainers(locator));
        const QString folder = QFileInfo(client).path();
        QCOMPARE(readFile(folder + "/args"), QString("ps\n--no-trunc\n--format\n{{json .}}\n"));
        // The client's own folder leads, then /usr/local/bin, then the PATH this test runs with.
        QCOMPARE(readFile(folder + "/path").trimmed(),
                 folder + ":/usr/local/bin:" + qEnvironmentVariable("PATH"));
        // Both sides are made canonical because the temporary folder may itself be reached through
        // a symbolic link.
        QCOMPARE(QFileInfo(readFile(folder + "/cwd").trimmed()).canonicalFilePath(),
                 QFileInfo(QDir::tempPath()).canonicalFilePath());

        QCOMPARE(containers.size(), 2);
        QCOMPARE(containers[0].project, std::optional<QString>("shop"));
        QCOMPARE(containers[0].service, std::optional<QString>("redis"));
        QCOMPARE(containers[1].name, QString("mailpit"));
        QCOMPARE(containers[1].ports, (QList<DockerPortMapping>{{8025, 8025}}));
    }

    void environmentWithoutPath() {
        // Without a PATH to extend, /usr/bin:/bin takes its place after the two leading folders.
        // HOME passes through, and the size of 2 shows that nothing else was added.
        const auto env = dockerEnvironment("/home/dev/.docker/bin/docker", {{"HOME", "/h"}});
        QCOMPARE(env.value("PATH"), QString("/home/dev/.docker/bin:/usr/local/bin:/usr/bin:/bin"));
        QCOMPARE(env.value("HOME"), QString("/h"));
        QCOMPARE(env.size(), 2);
    }

    // A listing that fails in any way is an empty list; one that hangs ends at its 5 s time-out.
    void listingFailuresAreEmpty_data() {
        QTest::addColumn<QByteArray>("mode");
        // The least time the listing has to take; 0 sets no lower bound.
        QTest::addColumn<int>("minimumMs");
        QTest::newRow("output, then a failing status") << QByteArray("ps-then-fail") << 0;
        QTest::newRow("failing status, nothing said") << QByteArray("silent-fail") << 0;
        // Slightly under the 5 s time-out, to allow for timer slack while still proving that the
        // listing waited instead of failing at once.
        QTest::newRow("hangs") << QByteArray("hang") << 4500;
    }
    void listingFailuresAreEmpty() {
        QFETCH(QByteArray, mode);
        QFETCH(int, minimumMs);
        Mode m(mode.constData());
        DockerLocator locator({client});
        QElapsedTimer clock;
        clock.start();
        QVERIFY(QCoro::waitFor(listContainers(locator)).isEmpty());
        // The upper bound leaves about 7 s beyond the time-out for ending the process on a slow
        // machine; a listing that waited for the hanging client without limit would never get
        // here.
        QVERIFY2(clock.elapsed() >= minimumMs && clock.elapsed() < 12000,
                 qPrintable(QString::number(clock.elapsed())));
    }

    void actionsRunTheirCommandLines_data() {
        QTest::addColumn<DockerAction>("action");
        QTest::addColumn<QString>("args");
        // Only the id reaches the command line; the name web-1 does not appear in it.
        QTest::newRow("stop") << DockerAction::stopContainer("abc123", "web-1") << "stop\n--\nabc123\n";
        QTest::newRow("down service")
            << DockerAction::downService("shop", "redis") << "compose\n-p\nshop\ndown\n--\nredis\n";
        QTest::newRow("down project") << DockerAction::downProject("shop") << "compose\n-p\nshop\ndown\n";
        // The whole project name stays on one line, so no shell has split or run it. The -- before
        // the service keeps -x from being read as an option.
        QTest::newRow("names are single arguments") << DockerAction::downService("my shop; rm -rf ~", "-x")
                                                    << "compose\n-p\nmy shop; rm -rf ~\ndown\n--\n-x\n";
    }
    void actionsRunTheirCommandLines() {
        QFETCH(DockerAction, action);
        QFETCH(QString, args);
        Mode mode("ok");
        DockerLocator locator({client});
        QVERIFY(QCoro::waitFor(runAction(action, locator)));
        QCOMPARE(readFile(QFileInfo(client).path() + "/args"), args);
    }

    void actionFailures_data() {
        QTest::addColumn<QByteArray>("mode");
        QTest::addColumn<QString>("text");
        QTest::newRow("last stderr line, trimmed")
            << QByteArray("fail") << "Error response from daemon: No such container: abc123";
        // With no text to show, the message falls back to the exit status, here 2.
        QTest::newRow("nothing on stderr") << QByteArray("silent-fail") << "docker exited with status 2";
        // The banner is printed on each run of the wrapper, so it must not pass for the reason of
        // a failure; status 125 is reported instead.
        QTest::newRow("nothing but podman-docker's banner")
            << QByteArray("wrapped-silent-fail") << "docker exited with status 125";
    }
    void actionFailures() {
        QFETCH(QByteArray, mode);
        QFETCH(QString, text);
        Mode m(mode.constData());
        DockerLocator locator({client});
        const auto outcome =
            QCoro::waitFor(runAction(DockerAction::stopContainer("abc123", "web-1"), locator));
        // The outcome has an error to read only when it failed, so this check has to come first.
        QVERIFY(!outcome);
        QCOMPARE(outcome.error().kind, DockerError::Case::failed);
        QCOMPARE(outcome.error().description(), text);
    }

    // Which engine a client drives, read from the file: podman by name or through a link, podman-docker's
    // wrapper script, and the real docker client.
    void engineOfAClient() {
        QTemporaryDir dir;
        const QString podman = dir.filePath("bin/podman");
        installFakeClient(podman);
        QCOMPARE(engineOf(podman), ContainerEngine::podman);
        QVERIFY(QFile::link(podman, dir.filePath("bin/docker-link")));
        // The link's own name says nothing of podman, so the answer has to come from the file it
        // leads to.
        QCOMPARE(engineOf(dir.filePath("bin/docker-link")), ContainerEngine::podman);
        QVERIFY(QDir().mkpath(dir.filePath("wrapper")));
        // Debian 12's podman-docker, word for word.
        const QString wrapper =
            writeScript(dir.filePath("wrapper/docker"),
                        "[ -e /etc/containers/nodocker ] || \\\n"
                        "echo \"Emulate Docker CLI using podman. Create /etc/containers/nodocker "
                        "to quiet msg.\" >&2\n"
                        "exec /usr/bin/podman \"$@\"");
        // This file is named docker; only the command in its text gives podman away.
        QCOMPARE(engineOf(wrapper), ContainerEngine::podman);
        QCOMPARE(engineOf(client), ContainerEngine::docker);
        // A path with no file behind it counts as docker.
        QCOMPARE(engineOf(dir.filePath("missing/docker")), ContainerEngine::docker);

        // Found after every docker place has been looked in, and remembered with its engine.
        DockerLocator locator({dir.filePath("none/docker"), podman});
        QCOMPARE(locator.client(), (std::optional<ContainerClient>{{podman, ContainerEngine::podman}}));
    }

    // A podman client, or a docker that is podman's wrapper: podman's listing command and its JSON.
    void podmanListing_data() {
        QTest::addColumn<QString>("program");
        QTest::newRow("podman") << "podman";
        QTest::newRow("podman-docker's docker") << "docker";
    }
    void podmanListing() {
        QFETCH(QString, program);
        QTemporaryDir dir;
        const QString podman = dir.filePath("bin/podman");
        installFakeClient(podman);
        // Replaces the listing that installFakeClient wrote with one in podman's shape: a single
        // array, names as a list, labels as an object and ports as numbers.
        QFile listing(dir.filePath("bin/ps-output"));
        QVERIFY(listing.open(QIODevice::WriteOnly | QIODevice::Truncate));
        listing.write(R"([{"Id":"c3","Names":["shop_web_1"],"Labels":{"com.docker.compose.project":"shop",)"
                      R"("com.docker.compose.service":"web"},"Ports":[{"host_ip":"","container_port":80,)"
                      R"("host_port":8080,"range":1,"protocol":"tcp"}]}])");
        listing.close();
        // The wrapper lies beside podman and hands its arguments on to it, so both rows leave
        // their record in the same bin/args.
        const QString path = program == u"podman" ? podman
                                                  : writeScript(dir.filePath("bin/docker"),
                                                                "exec \"$(dirname \"$0\")/podman\" \"$@\"");
        Mode mode("ps");
        DockerLocator locator({path});
        const auto containers = QCoro::waitFor(listContainers(locator));
        QCOMPARE(readFile(dir.filePath("bin/args")), QString("ps\n--format\njson\n"));
        QCOMPARE(containers.size(), 1);
        QCOMPARE(containers[0].service, std::optional<QString>("web"));
        QCOMPARE(containers[0].ports, (QList<DockerPortMapping>{{8080, 80}}));
        QCOMPARE(containers[0].engine, ContainerEngine::podman);
    }

    // Stop goes to podman itself; compose actions to podman-compose, with the same argument safety.
    void podmanActions_data() {
        QTest::addColumn<DockerAction>("action");
        // Whether a podman-compose is installed beside podman.
        QTest::addColumn<bool>("compose");
        // Holds either the expected arguments, each ended by a newline, or the expected error
        // text, which has no newline.
        QTest::addColumn<QString>("args");
        QTest::newRow("stop") << DockerAction::stopContainer("abc123", "web-1") << true
                              << "stop\n--\nabc123\n";
        // Unlike docker's command line this one has no leading compose word, since podman-compose
        // is itself the program.
        QTest::newRow("down service")
            << DockerAction::downService("shop", "-redis") << true << "-p\nshop\ndown\n--\n-redis\n";
        QTest::newRow("down project")
            << DockerAction::downProject("my shop; rm -rf ~") << true << "-p\nmy shop; rm -rf ~\ndown\n";
        QTest::newRow("no podman-compose")
            << DockerAction::downProject("shop") << false << "podman-compose not found";
        QTest::newRow("stop needs no podman-compose")
            << DockerAction::stopContainer("abc123", "web-1") << false << "stop\n--\nabc123\n";
    }
    void podmanActions() {
        QFETCH(DockerAction, action);
        QFETCH(bool, compose);
        QFETCH(QString, args);
        QTemporaryDir dir;
        const QString podman = dir.filePath("bin/podman");
        installFakeClient(podman);
        if (compose) QVERIFY(QFile::copy(FAKE_DOCKER, dir.filePath("bin/podman-compose")));
        Mode mode("ok");
        DockerLocator locator({podman});
        const auto outcome = QCoro::waitFor(runAction(action, locator));
        // The newline decides the case: "stop\n--\nabc123\n" must succeed with those arguments,
        // while "podman-compose not found" must be the failure's text.
        if (args.contains(u'\n')) {
            QVERIFY(outcome);
            QCOMPARE(readFile(dir.filePath("bin/args")), args);
        } else {
            QVERIFY(!outcome);
            QCOMPARE(outcome.error().description(), args);
        }
    }

    void noClientAnywhere() {
        QTemporaryDir dir;
        DockerLocator locator({dir.filePath("docker")});
        // Without a client the listing is merely empty, while the action below has to say why it
        // failed.
        QVERIFY(QCoro::waitFor(listContainers(locator)).isEmpty());
        const auto outcome = QCoro::waitFor(runAction(DockerAction::downProject("shop"), locator));
        QVERIFY(!outcome);
        QCOMPARE(outcome.error().description(), QString("docker CLI not found"));
    }

    // A client removed after it was found is looked for again, and found where it went.
    void clientRemovedAfterItWasFound() {
        QTemporaryDir dir;
        const QString first = dir.filePath("bin/docker"), second = dir.filePath("other/docker");
        installFakeClient(first);
        DockerLocator locator({first, second});
        QCOMPARE(locator.locate(), std::optional(first));
        QFile::remove(first);
        // The locator still remembers the removed path here, so this action is what finds it gone.
        // It reports that no client was found, not that one failed to launch.
        const auto outcome = QCoro::waitFor(runAction(DockerAction::downProject("shop"), locator));
        QVERIFY(!outcome);
        QCOMPARE(outcome.error().description(), QString("docker CLI not found"));
        installFakeClient(second);
        // Getting the second path shows that the first was forgotten.
        QCOMPARE(locator.locate(), std::optional(second));
    }

    // A client that is there but cannot start (its interpreter is missing) is not a time-out.
    void clientThatCannotBeLaunched() {
        QTemporaryDir dir;
        // The script exists and passes the search; only starting it fails, because the interpreter
        // on its first line does not exist.
        const QString path = writeScript(dir.filePath("docker"), "", "/nonexistent/interpreter");
        QVERIFY(!path.isEmpty());
        DockerLocator locator({path});
        const auto outcome = QCoro::waitFor(runAction(DockerAction::downProject("shop"), locator));
        QVERIFY(!outcome);
        QCOMPARE(outcome.error().description(), QString("docker could not be launched"));
    }
};

// Runs the tests with a QCoreApplication, which gives the processes and waitFor an event loop
// without needing a display.
QTEST_GUILESS_MAIN(TestDockerClient)
#include "tst_dockerclient.moc"
