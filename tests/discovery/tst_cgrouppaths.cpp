/*
 * Checks how a cgroup path is read as a display name, a systemd unit, a manager or a container
 * engine, and how a socket's cgroup number is led back to such a path. Most cases are tables of a
 * path and the expected answer, handed to functions that need nothing but the string. The mount
 * lookup reads a mountinfo file written for each row. The last two cases drive CgroupPaths, once
 * with a real socket and the kernel's own answer, once with an empty folder and a clock set by
 * hand, and count its walks.
 */
#include "discovery/CgroupPaths.h"
#include "discovery/KernelSockets.h"
#include "support/Unprivileged.h"

#include <QFile>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

class TestCgroupPaths : public QObject {
    Q_OBJECT
private slots:
    void unitNames_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("name"); // empty: nothing
        QTest::newRow("system service") << "/system.slice/ssh.service"
                                        << "ssh";
        // The slices above are passed over, and the instance after the @ stays in the name.
        QTest::newRow("template instance") << "/system.slice/system-postgresql.slice/postgresql@15-main.service"
                                           << "postgresql@15-main";
        // The doubled backslash is C++'s; the path holds \x2d, systemd's way to write a dash
        // inside a unit's name.
        QTest::newRow("escaped dash") << "/system.slice/my\\x2dapp.service"
                                      << "my-app";
        QTest::newRow("user service") << "/user.slice/user-1000.slice/user@1000.service/app.slice/redis.service"
                                      << "redis";
        // Of app-gnome-org.gnome.Terminal-4242 the prefix, the launcher "gnome" and the number at
        // the end are dropped.
        QTest::newRow("app scope with launcher")
            << "/user.slice/user-1000.slice/user@1000.service/app.slice/app-gnome-org.gnome.Terminal-4242.scope"
            << "org.gnome.Terminal";
        QTest::newRow("app scope without launcher")
            << "/user.slice/user-1000.slice/user@1000.service/app.slice/app-org.kde.konsole-91c3.scope"
            << "org.kde.konsole";
        // In an app- service the part after the @ is random and dropped, unlike the instance of
        // postgresql@15-main above.
        QTest::newRow("app service with a random part")
            << "/user.slice/user-1000.slice/user@1000.service/app.slice/app-firefox@a1b2.service"
            << "firefox";
        // The name has to be split at its dashes before \x2d is decoded. Decoded first, the dash
        // inside firefox-esr would look like one more separator.
        QTest::newRow("escaped app id") << "/user.slice/user@1000.service/app.slice/app-flatpak-firefox\\x2desr-77.scope"
                                        << "firefox-esr";
        // The two escapes are the two bytes of one character, so all bytes must be put together
        // before they are read as UTF-8.
        QTest::newRow("UTF-8 bytes") << "/system.slice/caf\\xc3\\xa9.service"
                                     << QString::fromUtf8("café");
        QTest::newRow("a NUL makes no name") << "/system.slice/a\\x00b.service"
                                             << "";
        // The scope's own name says nothing of the application, so the name comes from the app-
        // slice above it.
        QTest::newRow("a terminal's shell in its application's slice")
            << "/user.slice/user-1000.slice/user@1000.service/app.slice/app-org.gnome.Terminal.slice/"
               "vte-spawn-0b7c7b5e-8f6b-4d7a-9c2e-4f1e2d3c4b5a.scope"
            << "org.gnome.Terminal";
        QTest::newRow("process inside a service's own cgroups") << "/system.slice/docker.service/sub"
                                                                << "docker";
        QTest::newRow("the user's manager") << "/user.slice/user-1000.slice/user@1000.service/init.scope"
                                            << "";
        QTest::newRow("login session") << "/user.slice/user-1000.slice/session-2.scope"
                                       << "";
        QTest::newRow("container scope") << "/system.slice/docker-4f2a9c.scope"
                                         << "";
        QTest::newRow("root") << "/"
                              << "";
        QTest::newRow("unknown") << ""
                                 << "";
        // Nothing is left once the suffix is off, and an empty name counts as none.
        QTest::newRow("bare suffix") << "/.service"
                                     << "";
        QTest::newRow("empty app id") << "/app-.scope"
                                      << "";
    }
    void unitNames() {
        QFETCH(QString, path);
        QFETCH(QString, name);
        // No answer and an empty name compare equal here, so the rows with an empty name accept
        // either.
        QCOMPARE(cgroupUnitName(path).value_or(QString()), name);
    }

    // Which unit, of which manager, a socket's cgroup says it belongs to; and where a manager itself
    // opened it (for a socket unit).
    void systemdUnits_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("service"); // "name@uid" for a user's, "" for none
        QTest::addColumn<QString>("manager"); // "system", "user 1000", ""
        QTest::newRow("a system service") << "/system.slice/redis-server.service"
                                          << "redis-server.service"
                                          << "";
        QTest::newRow("a template's instance below its slice")
            << "/system.slice/system-postgresql.slice/postgresql@15-main.service"
            << "postgresql@15-main.service"
            << "";
        QTest::newRow("a sub-cgroup of a service") << "/system.slice/docker.service/supervisor"
                                                   << "docker.service"
                                                   << "";
        QTest::newRow("a user's service")
            << "/user.slice/user-1000.slice/user@1000.service/app.slice/syncthing.service"
            << "syncthing.service@1000"
            << "";
        QTest::newRow("the user manager itself") << "/user.slice/user-1000.slice/user@1000.service/init.scope"
                                                 << ""
                                                 << "user 1000";
        QTest::newRow("the system manager") << "/init.scope"
                                            << ""
                                            << "system";
        // It ends in .service, yet the app- prefix marks an application a desktop started, so it
        // is not reported as a service.
        QTest::newRow("a desktop's application")
            << "/user.slice/user-1000.slice/user@1000.service/app.slice/app-org.gnome.Terminal.service"
            << ""
            << "";
        QTest::newRow("a login session") << "/user.slice/user-1000.slice/session-2.scope"
                                         << ""
                                         << "";
        // The nginx.service here is a unit of the systemd inside the container. Naming it would
        // point at a unit of the host that has the same name or does not exist.
        QTest::newRow("a container's own systemd")
            << "/machine.slice/machine-dev.scope/payload/system.slice/nginx.service"
            << ""
            << "";
        // An init.scope stands for a manager only at the root or right below a user@ service, not
        // at any depth.
        QTest::newRow("a container's manager") << "/payload/init.scope"
                                               << ""
                                               << "";
        // The service nearest the manager wins; what lies below it is that service's own affair.
        QTest::newRow("a service inside a user's service")
            << "/user.slice/user-1000.slice/user@1000.service/app.slice/a.service/b.service"
            << "a.service@1000"
            << "";
        QTest::newRow("a user manager within a user manager")
            << "/user.slice/user-1000.slice/user@1000.service/user@1001.service/x.service"
            << ""
            << "";
        QTest::newRow("a name with a NUL") << "/system.slice/bad\\x00.service"
                                           << ""
                                           << "";
        QTest::newRow("the root") << "/"
                                  << ""
                                  << "";
        QTest::newRow("nothing") << ""
                                 << ""
                                 << "";
    }
    void systemdUnits() {
        QFETCH(QString, path);
        QFETCH(QString, service);
        QFETCH(QString, manager);
        const auto unit = cgroupService(path);
        QString found;
        // Name and manager are folded into one string to compare: syncthing.service under uid 1000
        // becomes "syncthing.service@1000", while a system unit keeps its bare name.
        if (unit)
            found = unit->name + (unit->manager.user ? "@" + QString::number(unit->manager.uid) : QString());
        QCOMPARE(found, service);
        // Asked of the same path as the service: a row may have one of the two or neither, and in
        // this table none has both.
        const auto holder = cgroupManager(path);
        QCOMPARE(!holder        ? QString()
                 : holder->user ? "user " + QString::number(holder->uid)
                                : QString("system"),
                 manager);
    }

    void unitDisplayNames() {
        // The outer parentheses are needed: the preprocessor does not heed braces and would split
        // the macro's arguments at the comma inside them.
        QCOMPARE((SystemdUnit{"postgresql@15-main.service", {}}).displayName(),
                 QString("postgresql@15-main"));
        QCOMPARE((SystemdUnit{"cups.socket", {}}).displayName(), QString("cups"));
        QCOMPARE((SystemdUnit{"my\\x2dapp.service", {}}).displayName(), QString("my-app"));
    }

    void engines_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("engine");
        QTest::newRow("Docker") << "/system.slice/docker.service" << true;
        QTest::newRow("containerd") << "/system.slice/containerd.service" << true;
        QTest::newRow("Podman's service") << "/system.slice/podman.service" << true;
        QTest::newRow("conmon's scope") << "/machine.slice/libpod-conmon-4f2a.scope" << true;
        QTest::newRow("a database") << "/system.slice/postgresql@15-main.service" << false;
        // The unit's name must match as a whole; a search for "docker" anywhere in it would take
        // this one for an engine.
        QTest::newRow("a name that only contains docker") << "/system.slice/mydocker.service" << false;
        QTest::newRow("nothing known") << "" << false;
    }
    void engines() {
        QFETCH(QString, path);
        QFETCH(bool, engine);
        QCOMPARE(cgroupNamesEngine(path), engine);
    }

    void mountFromMountInfo_data() {
        QTest::addColumn<QByteArray>("mountinfo");
        QTest::addColumn<QString>("mount");
        // The optional fields before the lone dash vary in number: the first line has none, the
        // second has shared:9. So the file system type has to be found from the dash, not by
        // counting from the start.
        QTest::newRow("unified") << QByteArray("25 30 0:23 / /proc rw - proc proc rw\n"
                                               "26 30 0:24 / /sys/fs/cgroup rw shared:9 - cgroup2 cgroup2 rw\n")
                                 << "/sys/fs/cgroup";
        // Three mounts lie under /sys/fs/cgroup, and only the one of type cgroup2 counts. The type
        // "cgroup" is version 1 and must not match.
        QTest::newRow("hybrid") << QByteArray("32 23 0:29 / /sys/fs/cgroup rw - tmpfs tmpfs rw\n"
                                              "41 32 0:38 / /sys/fs/cgroup/systemd rw - cgroup cgroup rw\n"
                                              "42 32 0:39 / /sys/fs/cgroup/unified rw - cgroup2 cgroup2 rw\n")
                                << "/sys/fs/cgroup/unified";
        // mountinfo writes a space in a path as its octal code: \040 is 32, the space.
        QTest::newRow("escaped space") << QByteArray("42 32 0:39 / /mnt/c\\040g rw - cgroup2 none rw\n")
                                       << "/mnt/c g";
        QTest::newRow("cgroup v1 only") << QByteArray("41 32 0:38 / /sys/fs/cgroup/cpu rw - cgroup cgroup rw\n")
                                        << "";
        // Lines with too few fields are passed over and end in an empty result.
        QTest::newRow("garbage") << QByteArray("- cgroup2\n\n - \n") << "";
    }
    void mountFromMountInfo() {
        QFETCH(QByteArray, mountinfo);
        QFETCH(QString, mount);
        QTemporaryDir dir;
        QFile file(dir.filePath("mountinfo"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(mountinfo);
        // Closing writes out what QFile still buffers, so that the function, which opens the file
        // by its name, sees all of it.
        file.close();
        QCOMPARE(cgroup2Mount(file.fileName()), mount);
    }

    // A socket this process opens carries its cgroup, and the number leads back to the path
    // /proc/self/cgroup names; a number that names nothing is looked for once.
    void socketCgroupLeadsToItsPath() {
        if (cgroup2Mount().isEmpty()) SKIP_OR_FAIL_IN_CI("no cgroup2 hierarchy is mounted here");
        QTcpServer server;
        // No port is given, so the system picks a free one; the loop below finds the socket in the
        // dump by that port.
        QVERIFY(server.listen(QHostAddress::LocalHost));
        const auto sockets = dumpListeningSockets();
        if (!sockets) QSKIP(qPrintable("the kernel's socket dump is refused here: " + sockets.error()));
        quint64 id = 0;
        for (const auto& socket : *sockets)
            if (socket.port == server.serverPort()) id = socket.cgroupId;
        // 0 still stands if the dump gave no cgroup number, and then there is nothing to look up.
        if (id == 0) QSKIP("this kernel does not name sockets' cgroups");
        QFile own("/proc/self/cgroup");
        QVERIFY(own.open(QIODevice::ReadOnly));
        QString expected;
        for (const QByteArray& line : own.readAll().split('\n'))
            if (line.startsWith("0::")) expected = QString::fromUtf8(line.mid(3));
        CgroupPaths paths;
        QCOMPARE(paths.path(id), expected);
        // The first lookup walks the folders and the repeat is answered from what that walk found.
        // The unknown number costs one more walk, its repeat none, which makes 2 in the end.
        QCOMPARE(paths.walkCount(), 1);
        QCOMPARE(paths.path(id), expected);
        QCOMPARE(paths.path(quint64(1) << 62), QString());
        QCOMPARE(paths.path(quint64(1) << 62), QString());
        QCOMPARE(paths.walkCount(), 2);
    }

    // A number the walk did not place is looked for again, but at most once a minute: a cgroup made
    // while the folders were walked is found at last, and a socket of a cgroup gone costs no walk a pass.
    void anUnknownNumberIsLookedForOnceAMinute() {
        QTemporaryDir mount;
        // The folder is empty, so no walk can place a number and each lookup comes back empty;
        // only the count of walks changes.
        CgroupPaths paths(mount.path());
        auto clock = std::chrono::steady_clock::time_point{};
        // The lambda holds a reference, so moving clock below moves the time that paths sees. The
        // clock starts at zero, and the first lookup must walk even so.
        paths.now = [&clock] { return clock; };
        const quint64 unknown = quint64(1) << 62;
        QCOMPARE(paths.path(unknown), QString());
        QCOMPARE(paths.walkCount(), 1);
        clock += std::chrono::seconds(59);
        QCOMPARE(paths.path(unknown), QString());
        QCOMPARE(paths.walkCount(), 1);
        // 59 and 2 make 61 seconds since the first walk, just past the minute, so this lookup
        // walks again.
        clock += std::chrono::seconds(2);
        QCOMPARE(paths.path(unknown), QString());
        QCOMPARE(paths.walkCount(), 2);
        // The minute counts anew from the second walk: asked again at the same moment, the number
        // costs no third one.
        QCOMPARE(paths.path(unknown), QString());
        QCOMPARE(paths.walkCount(), 2);
    }
};

QTEST_GUILESS_MAIN(TestCgroupPaths)
#include "tst_cgrouppaths.moc"
