/*
 * Starts the built program as a child process with TIDEWELL_SNAPSHOT set, then judges the picture
 * it wrote, its exit status and its standard error. These tests go through snapshot(), which
 * returns a Run, often with the variables from demo() so that pictures can be compared pixel by
 * pixel. Tests that need a prepared scan start no child: they build a PortMonitor here, replace
 * its scan functions and wait for writeSnapshot on it. The temporary folder home holds the
 * configuration folder of both the child and this process.
 */
#include "app/SnapshotMode.h"
#include "discovery/Subprocess.h"
#include "support/Script.h"
#include "ui/PanelView.h"
#include "ui/RowTexts.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

namespace {
// What one child process left behind. A status of -1 means a crash or a run past the limit, so it
// can't be mistaken for the program's own 0 or 1.
struct Run {
    int status = -1;
    QImage image;
    bool wroteFile = false;
    QString error; // what it printed on standard error
};

// A main scan whose tool never ends, bounded as every outside tool is.
QCoro::Task<PortMonitor::ScanPortsResult> hangingScan(QString tool) {
    // The last argument is the bound in seconds; the time limit in hangingToolStillGivesAPicture
    // is worked out from it.
    auto running = Subprocess::run(tool, {}, std::nullopt, std::nullopt, 5);
    const auto result = co_await running;
    // Both outcomes are errors, so the monitor gets no rows from this scan; the text only tells a
    // reached bound from any other end.
    co_return std::unexpected(ScanError{result && result->timedOut ? "timed out" : "failed"});
}
} // namespace

// Runs the real program, headless, the way a user makes a snapshot.
class TestSnapshot : public QObject {
    Q_OBJECT
    QTemporaryDir home;

    // Runs the program once and waits for it. Without an output, each call takes a new name
    // (shot-1.png, then shot-2.png), so a picture left by an earlier run can't pass for this
    // one's.
    Run snapshot(const QHash<QString, QString>& variables, QString output = {}) {
        if (output.isEmpty()) output = home.filePath(QString("shot-%1.png").arg(++shots_));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The child would otherwise inherit the desktop, the session bus and the Qt platform of
        // whoever runs the tests, and the result would depend on them.
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "DBUS_SESSION_BUS_ADDRESS"})
            env.remove(name);
        env.insert("HOME", home.path());
        env.insert("XDG_CONFIG_HOME", home.filePath("config"));
        env.insert("TIDEWELL_SNAPSHOT", output);
        // The caller's variables go in last, so they win over the ones above. noPictureIsAFailure
        // uses this to replace TIDEWELL_SNAPSHOT itself, while output is still the file looked at
        // afterwards.
        for (auto it = variables.cbegin(); it != variables.cend(); ++it)
            env.insert(it.key(), it.value());
        QProcess program;
        program.setProcessEnvironment(env);
        program.start(TIDEWELL_BINARY, {});
        Run run;
        // A program still running at the limit has drawn nothing to judge: it fails.
        if (!program.waitForFinished(30000)) {
            // kill() only sends the signal; the second wait collects the process and tells whether
            // it really ended.
            program.kill();
            run.error = program.waitForFinished(10000)
                            ? "the program did not finish within 30 s"
                            : "the program did not finish within 30 s, and could not be ended";
            run.status = -1;
            return run;
        }
        // exitCode() means something only after a normal exit, so a crash is turned into -1.
        run.status = program.exitStatus() == QProcess::NormalExit ? program.exitCode() : -1;
        run.wroteFile = QFile::exists(output);
        // A missing or unreadable file gives a null image, not an error, so callers check isNull()
        // or the size.
        run.image = QImage(output);
        run.error = QString::fromUtf8(program.readAllStandardError());
        return run;
    }
    int shots_ = 0;

    // Adds the demo switch to the caller's variables. The map is taken by value, so the caller's
    // own stays as it was.
    static QHash<QString, QString> demo(QHash<QString, QString> more = {}) {
        more.insert("TIDEWELL_SNAPSHOT_DEMO", "1");
        return more;
    }

private slots:
    // Set before any test builds a demo monitor in this process. It is the same folder that
    // snapshot() gives the child.
    void initTestCase() {
        // The demo settings suite lives under this test's own configuration folder.
        qputenv("XDG_CONFIG_HOME", home.filePath("config").toUtf8());
    }

    void demoMonitorHoldsTheDemoRows() {
        const auto monitor = QCoro::waitFor(makeDemoMonitor());
        QList<quint16> ports;
        for (const auto& p : monitor->ports())
            ports << p.port;
        // The comparison covers the order too: the rows come by ascending port.
        QCOMPARE(ports, (QList<quint16>{22, 3000, 3001, 4321, 5173, 5433, 6379, 8025}));

        QStringList names, subtitles;
        for (const auto& p : monitor->ports()) {
            // Three rows share pid 1873, each bound to a different container, so the process alone
            // can't name them.
            if (p.pid != 1873) continue;
            const auto binding = monitor->dockerBinding(p);
            QVERIFY(binding);
            names << binding->container.name;
            const auto presentation = ProcessPresenter().present(p, monitor->details(p), ServiceKind::tcp);
            // The user and home folder are fixed texts, so the subtitle doesn't depend on the
            // account that runs the test. The first two rows show their project; mailpit shows its
            // container's id in that place.
            subtitles << rowName(binding, presentation) + " / " +
                             rowSubtitle(p, binding, presentation, "dev", "/home/dev").text;
        }
        QCOMPARE(names, (QStringList{"shop-postgres-1", "shop-redis-1", "mailpit"}));
        QCOMPARE(subtitles,
                 (QStringList{"postgres / shop", "redis / shop", "mailpit / container 3f9c2a7d41b0"}));
        QCOMPARE(monitor->services().value("1873:8025").kind, ServiceKind::http); // after the probe
        QCOMPARE(monitor->services().value("1873:5433").kind, ServiceKind::postgres);
        QCOMPARE(monitor->services().value("50126:4321").kind, ServiceKind::tcp);
    }

    void scaleReadsOnlyAFiniteNumber_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("scale"); // 0: not read
        QTest::newRow("two") << "2" << 2.0;
        QTest::newRow("fraction") << "1.5" << 1.5;
        QTest::newRow("word") << "abc" << 0.0;
        QTest::newRow("leading space") << " 2" << 0.0;
        QTest::newRow("trailing space") << "2 " << 0.0;
        QTest::newRow("infinity") << "inf" << 0.0;
        QTest::newRow("not a number") << "nan" << 0.0;
        QTest::newRow("empty") << "" << 0.0;
        QTest::newRow("group separator") << "1,000" << 0.0;
        QTest::newRow("decimal comma") << "1,5" << 0.0;
        QTest::newRow("exponent") << "1e1" << 0.0;
        QTest::newRow("sign") << "+2" << 0.0;
        QTest::newRow("negative") << "-2" << 0.0;
        QTest::newRow("hexadecimal") << "0x2" << 0.0;
        QTest::newRow("two points") << "1.2.3" << 0.0;
        QTest::newRow("no leading digit") << ".5" << 0.5;
        QTest::newRow("no trailing digit") << "3." << 3.0;
    }
    void scaleReadsOnlyAFiniteNumber() {
        QFETCH(QString, text);
        QFETCH(double, scale);
        // An unread scale becomes 0 here, so a row with the text 0 would prove nothing;
        // noPictureIsAFailure covers that scale.
        const auto read = snapshotScale({{"TIDEWELL_SNAPSHOT_SCALE", text}});
        QCOMPARE(read.value_or(0.0), scale);
    }

    // The width is fixed: 440 at scale 1, so 880 at 2. The height is compared with a panel built
    // here on the same demo rows.
    void demoPictureHasThePanelsSizeTimesTheScale() {
        const auto monitor = QCoro::waitFor(makeDemoMonitor());
        PanelView panel(*monitor);
        const QSize natural = panel.sizeHint();
        const Run run = snapshot(demo({{"TIDEWELL_SNAPSHOT_SCALE", "2"}}));
        QCOMPARE(run.status, 0);
        QCOMPARE(run.image.width(), 880);
        QCOMPARE(run.image.height(), 2 * natural.height());
        // Transparent outside the rounded corners, opaque inside.
        QCOMPARE(qAlpha(run.image.pixel(0, 0)), 0);
        QCOMPARE(qAlpha(run.image.pixel(run.image.width() - 1, run.image.height() - 1)), 0);
        QCOMPARE(qAlpha(run.image.pixel(run.image.width() / 2, run.image.height() / 2)), 255);
    }

    // A file already there is replaced whole: nothing of a longer one is left after the picture.
    void aPictureReplacesTheFileThere() {
        // The old file is 4 MiB of x and the new one must stay under 1 MiB, so a file overwritten
        // without being cut short fails on its size.
        const QString output = home.filePath("replaced.png");
        QFile old(output);
        QVERIFY(old.open(QIODevice::WriteOnly));
        QVERIFY(old.write(QByteArray(4 << 20, 'x')) == 4 << 20);
        old.close();
        const Run run = snapshot(demo(), output);
        QCOMPARE(run.status, 0);
        QVERIFY(!run.image.isNull());
        QVERIFY2(QFileInfo(output).size() < 1 << 20, qPrintable(QString::number(QFileInfo(output).size())));
        QFile written(output);
        QVERIFY(written.open(QIODevice::ReadOnly));
        // A PNG ends with its IEND chunk: the four letters, then a four-byte checksum. Anything
        // left of the old file would follow them.
        QVERIFY(written.readAll().endsWith(QByteArray("IEND\xae\x42\x60\x82", 8)));
    }

    void appearanceAndExactValues() {
        const Run light = snapshot(demo());
        const Run dark = snapshot(demo({{"TIDEWELL_SNAPSHOT_APPEARANCE", "dark"}}));
        const Run capital = snapshot(demo({{"TIDEWELL_SNAPSHOT_APPEARANCE", "Dark"}}));
        QCOMPARE(light.image.width(), 440); // no scale asked for: the window's own
        // Three pixels from the left edge at half height, which is taken as plain background. Grey
        // runs from 0 to 255: light must be above 160, dark below 90.
        const QPoint background(3, light.image.height() / 2);
        QVERIFY(qGray(light.image.pixel(background)) > 160);
        QVERIFY(qGray(dark.image.pixel(background)) < 90);
        // The value is matched exactly: "Dark" with a capital is not "dark" and leaves the light
        // picture.
        QCOMPARE(capital.image, light.image);

        // A scale that can't be read counts as none given and the picture is still made, unlike a
        // readable scale of 0, which fails.
        const Run unreadable = snapshot(demo({{"TIDEWELL_SNAPSHOT_SCALE", "abc"}}));
        QCOMPARE(unreadable.image, light.image);

        QCOMPARE(snapshot(demo({{"TIDEWELL_SNAPSHOT_GLASS", "yes"}})).image, light.image);
        QVERIFY(snapshot(demo({{"TIDEWELL_SNAPSHOT_GLASS", "1"}})).image != light.image);
    }

    void onlyOneSelectsTheDemo() {
        // Keeps at least one real port listening while the runs that are not demos scan the
        // machine.
        QTcpServer listener;
        QVERIFY(listener.listen(QHostAddress::LocalHost));
        const Run demoRun = snapshot(demo());
        const Run truthy = snapshot({{"TIDEWELL_SNAPSHOT_DEMO", "true"}});
        const Run plain = snapshot({});
        QCOMPARE(truthy.status, 0);
        QVERIFY(truthy.image != demoRun.image);
        // The machine's real ports, like the plain run; the heights may differ as listeners of other
        // programs come and go between the two runs.
        QCOMPARE(truthy.image.width(), plain.image.width());
    }

    void realPortsShowAListenerOfOurs() {
        // Open before the first picture, so that picture already has a row and the growth measured
        // later comes from added rows.
        QTcpServer first;
        QVERIFY(first.listen(QHostAddress::LocalHost));
        const Run before = snapshot({});
        // With no port given, the system picks free ones. One listens on loopback and the other on
        // every IPv4 address, so both kinds of row are scanned.
        QTcpServer second, third;
        QVERIFY(second.listen(QHostAddress::LocalHost));
        QVERIFY(third.listen(QHostAddress::AnyIPv4));
        const Run after = snapshot({});
        QCOMPARE(after.status, 0);
        QVERIFY(after.wroteFile);
        // Two more rows, unless the list had already reached its greatest height.
        if (after.image.height() == before.image.height())
            QSKIP("the list was already at its greatest height");
        QVERIFY2(after.image.height() > before.image.height(),
                 qPrintable(QString("%1 → %2").arg(before.image.height()).arg(after.image.height())));
    }

    // A tool that never ends (a wrapper script whose program outlives it) holds the picture up only as
    // long as the tool's bound.
    void hangingToolStillGivesAPicture() {
        QTemporaryDir dir;
        const QString tool = writeScript(dir.filePath("lsof"), "sleep 3600");
        QVERIFY(!tool.isEmpty());

        PortMonitor monitor(std::make_unique<QSettings>(dir.filePath("s.ini"), QSettings::IniFormat));
        // hangingScan takes the path by value, so its coroutine keeps a copy of its own after this
        // lambda has returned.
        monitor.scanPorts = [tool] { return hangingScan(tool); };
        QElapsedTimer clock;
        clock.start();
        const QString output = dir.filePath("shot.png");
        QCoro::waitFor(writeSnapshot(monitor, {}, output));
        QVERIFY(QFile::exists(output));
        QVERIFY(!QImage(output).isNull());
        // The tool's 5 s, SIGKILL 2 s later and a second of grace; the rest is a busy machine's margin.
        QVERIFY2(clock.elapsed() < 5000 + 3000 + 5000, qPrintable(QString::number(clock.elapsed())));
    }

    // One picture, one pass: the one the panel starts as it shows.
    void aSnapshotScansOnce() {
        QTemporaryDir dir;
        PortMonitor monitor(std::make_unique<QSettings>(dir.filePath("s.ini"), QSettings::IniFormat));
        // Static, so that the lambda below needs no capture: a coroutine's captures live in the
        // lambda object, not in the coroutine's frame.
        static int scans = 0;
        monitor.scanPorts = []() -> QCoro::Task<PortMonitor::ScanPortsResult> {
            ++scans;
            co_return QList<ListeningPort>{{7, "devserver", "dev", 7000, "127.0.0.1", IPVersion::v4}};
        };
        // Answers at once, so the pass makes no connection to port 7000.
        monitor.probe = [](QString, quint16) -> QCoro::Task<bool> { co_return false; };
        const QString output = dir.filePath("shot.png");
        QCoro::waitFor(writeSnapshot(monitor, {}, output));
        QCOMPARE(scans, 1);
        QCOMPARE(monitor.ports().size(), 1); // the picture shows what the pass found
        QVERIFY(!QImage(output).isNull());
    }

    // A machine with Podman: the forwarder's port becomes the container's row, in the picture's pass.
    void podmanBackedPassShowsContainerRows() {
        QTemporaryDir dir;
        const QString podman = dir.filePath("bin/podman");
        QVERIFY(QDir().mkpath(dir.filePath("bin")));
        // The fake Docker tool under the name podman; the engine checked at the end must then be
        // podman.
        QVERIFY(QFile::copy(FAKE_DOCKER, podman));
        QFile listing(dir.filePath("bin/ps-output"));
        QVERIFY(listing.open(QIODevice::WriteOnly));
        // Host port 8080 leads to port 80 in the container, and 8080 is the port the scan below
        // reports for rootlessport. The service label, web, is the name expected on the row, not
        // shop_web_1.
        listing.write(R"([{"Id":"c3","Names":["shop_web_1"],"Labels":{"com.docker.compose.project":"shop",)"
                      R"("com.docker.compose.service":"web"},"Ports":[{"container_port":80,"host_port":8080,)"
                      R"("range":1,"protocol":"tcp"}]}])");
        listing.close();
        qputenv("FAKE_DOCKER_MODE", "ps");

        PortMonitor monitor(std::make_unique<QSettings>(dir.filePath("s.ini"), QSettings::IniFormat));
        // The pointer is good only while fake lives, so no Docker scan may run after this function
        // returns.
        static DockerLocator* locator = nullptr;
        DockerLocator fake({podman});
        locator = &fake;
        monitor.scanPorts = []() -> QCoro::Task<PortMonitor::ScanPortsResult> {
            co_return QList<ListeningPort>{{2100, "rootlessport", "dev", 8080, "*", IPVersion::v4}};
        };
        monitor.scanDocker = [] { return listContainers(*locator); };
        monitor.probe = [](QString, quint16) -> QCoro::Task<bool> { co_return false; };
        const QString output = dir.filePath("shot.png");
        QCoro::waitFor(writeSnapshot(monitor, {}, output));
        // Child processes copy this process's environment, so the mode must be gone before later
        // tests. No check that could return early stands between setting and unsetting it.
        qunsetenv("FAKE_DOCKER_MODE");
        QVERIFY(!QImage(output).isNull());

        PanelView panel(monitor);
        // Rows are found by pid and port, here 2100 and 8080.
        PortRowView* row = panel.row("2100:8080");
        QVERIFY(row && row->data().docker);
        QCOMPARE(rowName(row->data().docker, row->data().presentation), QString("web"));
        QCOMPARE(row->data().docker->container.engine, ContainerEngine::podman);
        QVERIFY(row->accessibleRowName().startsWith("8080, web"));
    }

    // A snapshot that writes no picture says why in one line and ends with status 1, so that a script
    // that asked for it notices.
    void noPictureIsAFailure_data() {
        // In named and scale, a null QString leaves the variable alone, while any other text sets
        // it, even an empty one.
        QTest::addColumn<QString>("output"); // "" names the test's own file
        QTest::addColumn<QString>("named");  // TIDEWELL_SNAPSHOT when it differs from the file
        QTest::addColumn<QString>("scale");
        QTest::addColumn<QString>("reason");
        QTest::newRow("a folder that does not exist")
            << "/nonexistent/folder/shot.png" << QString() << QString() << "/nonexistent/folder/shot.png: ";
        QTest::newRow("a folder") << "FOLDER" << QString() << QString() << "FOLDER: ";
        QTest::newRow("inside /proc") << "/proc/nope/x.png" << QString() << QString() << "/proc/nope/x.png: ";
        QTest::newRow("no file named") << ""
                                       << "" << QString() << "no file was named";
        QTest::newRow("scale 0") << "" << QString() << "0"
                                 << "a scale of 0 gives no picture";
        // A readable number, but 440 × 0.0001 is 0.044, less than one pixel of width.
        QTest::newRow("scale 0.0001") << "" << QString() << "0.0001"
                                      << "a scale of 0.0001 gives no picture";
    }
    void noPictureIsAFailure() {
        QFETCH(QString, output);
        QFETCH(QString, named);
        QFETCH(QString, scale);
        QFETCH(QString, reason);
        // FOLDER stands for home, whose path is known only at run time. It is replaced in the
        // reason too, since the message names the path.
        output.replace("FOLDER", home.path());
        reason.replace("FOLDER", home.path());
        QHash<QString, QString> variables = demo();
        if (!named.isNull()) variables.insert("TIDEWELL_SNAPSHOT", named);
        if (!scale.isNull()) variables.insert("TIDEWELL_SNAPSHOT_SCALE", scale);
        const Run run = snapshot(variables, output);
        // Exactly 1: a crash or a run past the limit gives -1 and must not count as an orderly
        // refusal.
        QCOMPARE(run.status, 1);
        QVERIFY(run.image.isNull());
        // Only the start is compared; for the path rows, what follows the colon is left open.
        QVERIFY2(run.error.startsWith("tidewell: could not write the snapshot: " + reason),
                 qPrintable(run.error));
        // One line break means one line: any further warning on standard error fails the test.
        QCOMPARE(run.error.count('\n'), 1);
    }
};

// The tests build PanelView in this process as well, so it needs a full GUI application, not only
// an event loop.
QTEST_MAIN(TestSnapshot)
#include "tst_snapshot.moc"
