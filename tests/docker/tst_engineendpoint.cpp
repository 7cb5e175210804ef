/*
 * Checks which engine sockets are chosen from a user's settings, and which standard ones are used
 * when nothing is chosen. Contexts and config.json are written into temporary folders in Docker's
 * own layout, and chooseEndpoints is handed the settings as plain values, so no environment
 * variable has to be set. Its answer holds the socket paths and a clientOnly flag, expected when
 * the choice gives no unix socket to ask. The machine's own sockets can turn up in an answer, so
 * the tests filter them out or allow for them.
 */
#include "docker/EngineEndpoint.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QTemporaryDir>
#include <QTest>

Q_DECLARE_METATYPE(EngineEndpoints)

namespace {
// Creates the parent folders as needed and replaces whatever the file held; the text is on disk
// once the function returns and the file closes.
void write(const QString& path, const QByteArray& text) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(text);
}

// A context as `docker context create NAME --docker host=HOST` files it.
void writeContext(const QString& config, const QString& name, const QString& host) {
    // Docker names a context's folder by the SHA-256 of the context's name, in hex, so the folder
    // can be found from the name alone.
    const QString digest = QCryptographicHash::hash(name.toUtf8(), QCryptographicHash::Sha256).toHex();
    // Name and host go into the JSON unescaped, so neither may contain a quote or a backslash.
    write(config + "/contexts/meta/" + digest + "/meta.json",
          QString(R"({"Name":"%1","Metadata":{},"Endpoints":{"docker":{"Host":"%2","SkipTLSVerify":false}}})")
              .arg(name, host)
              .toUtf8());
}
} // namespace

class TestEngineEndpoint : public QObject {
    Q_OBJECT
    QTemporaryDir dir;

private slots:
    // The client's own order: DOCKER_HOST, then DOCKER_CONTEXT or config.json's current context.
    void theUsersChoice_data() {
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("context");    // DOCKER_CONTEXT
        QTest::addColumn<QString>("configFile"); // config.json
        QTest::addColumn<EngineEndpoints>("chosen");
        const QString rootless = "unix:///run/user/1000/docker.sock";
        QTest::newRow("DOCKER_HOST unix") << "unix:///tmp/my.sock"
                                          << ""
                                          << "" << EngineEndpoints{{"/tmp/my.sock"}, false};
        QTest::newRow("DOCKER_HOST ssh") << "ssh://me@build"
                                         << ""
                                         << "" << EngineEndpoints{{}, true};
        // The context rootless exists and has a socket, so the empty list shows that DOCKER_HOST
        // wins over it.
        QTest::newRow("DOCKER_HOST tcp") << "tcp://127.0.0.1:2375"
                                         << "rootless"
                                         << "" << EngineEndpoints{{}, true};
        // A host without a path is still a choice, so the standard sockets must not step in for
        // it.
        QTest::newRow("DOCKER_HOST bare unix://") << "unix://"
                                                  << ""
                                                  << "" << EngineEndpoints{{}, true};
        QTest::newRow("current context")
            << ""
            << ""
            << R"({"currentContext":"rootless"})" << EngineEndpoints{{"/run/user/1000/docker.sock"}, false};
        // Taking config.json's context would give the rootless socket; remote has an ssh host,
        // which leaves only the client.
        QTest::newRow("DOCKER_CONTEXT over config.json")
            << ""
            << "remote"
            << R"({"currentContext":"rootless"})" << EngineEndpoints{{}, true};
        // Here and in the next two rows the default value stands for no choice made, which the
        // test below checks differently.
        QTest::newRow("the default context") << ""
                                             << "default"
                                             << "" << EngineEndpoints{};
        QTest::newRow("a context with no files") << ""
                                                 << "missing"
                                                 << "" << EngineEndpoints{};
        QTest::newRow("config.json damaged") << ""
                                             << ""
                                             << "{currentContext" << EngineEndpoints{};
    }
    void theUsersChoice() {
        QFETCH(QString, host);
        QFETCH(QString, context);
        QFETCH(QString, configFile);
        QFETCH(EngineEndpoints, chosen);
        QTemporaryDir config;
        // Both contexts are filed for every row, so a row picks one purely by naming it.
        writeContext(config.path(), "rootless", "unix:///run/user/1000/docker.sock");
        writeContext(config.path(), "remote", "ssh://me@build");
        // Empty text means that there is no config.json at all, rather than an empty one.
        if (!configFile.isEmpty()) write(config.filePath("config.json"), configFile.toUtf8());
        // An empty runtime folder: no standard socket is found.
        QTemporaryDir runtime;
        const EngineEndpoints found = chooseEndpoints({host, context, config.path(), runtime.path()});
        // Without a choice the machine's own sockets would count: none are in a test's runtime folder,
        // but the system's may exist.
        if (chosen == EngineEndpoints{}) {
            QVERIFY(!found.clientOnly);
            for (const QString& socket : found.sockets)
                QVERIFY(socket.startsWith("/var/run/") || socket.startsWith("/run/podman/"));
        } else {
            QCOMPARE(found, chosen);
        }
    }

    // Without a choice: the standard sockets that exist, in order, each once, however many names it has.
    void theStandardSockets() {
        QTemporaryDir runtime;
        QDir().mkpath(runtime.filePath("podman"));
        // A listening server puts a real socket in the file system; it has to stay alive until the
        // last check that expects it.
        QLocalServer podman;
        QVERIFY(podman.listen(runtime.filePath("podman/podman.sock")));
        // Docker's name comes first in the order, but a plain file there must be passed over.
        write(runtime.filePath("docker.sock"), "a file, not a socket");
        const EngineEndpoints found = chooseEndpoints({{}, {}, dir.filePath("none"), runtime.path()});
        QVERIFY(!found.clientOnly);
        // Filtering by the runtime folder leaves out any system sockets this machine has.
        QCOMPARE(found.sockets.filter(runtime.path()), QStringList{runtime.filePath("podman/podman.sock")});

        // Docker's name linked to Podman's socket, as podman-docker does it.
        QFile::remove(runtime.filePath("docker.sock"));
        QVERIFY(QFile::link(runtime.filePath("podman/podman.sock"), runtime.filePath("docker.sock")));
        const EngineEndpoints linked = chooseEndpoints({{}, {}, dir.filePath("none"), runtime.path()});
        // Both names now lead to one socket. Docker's comes first in the order, so that name is
        // kept and podman/podman.sock is dropped as a repeat.
        QCOMPARE(linked.sockets.filter(runtime.path()), QStringList{runtime.filePath("docker.sock")});

        // A relative runtime folder adds no entries of its own.
        QCOMPARE(standardSockets("relative/run").filter("relative"), QStringList{});
        // Docker's sockets go before Podman's, and within each the user's before the system's.
        // These are candidates only, listed whether or not they exist.
        QCOMPARE(standardSockets("/run/user/1000"),
                 (QStringList{"/run/user/1000/docker.sock", "/var/run/docker.sock",
                              "/run/user/1000/podman/podman.sock", "/run/podman/podman.sock"}));
    }
};

// QLocalServer needs an application object but no display.
QTEST_GUILESS_MAIN(TestEngineEndpoint)
#include "tst_engineendpoint.moc"
