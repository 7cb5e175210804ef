/*
 * Checks the command line at three depths: arguments parsed in process by CommandLine, the built
 * program run as a child and judged by its exit status and streams, and the listing functions
 * called directly on a monitor. Tests with a table of cases come as a pair, where the function
 * ending in _data fills rows and its partner runs once for each row. Runs of the built program get
 * a temporary home and configuration folder and no display, so neither the user's settings nor the
 * current desktop decides the result. The listing functions work on the demo's rows or on a scan
 * that fails, which makes their expected output exact.
 */
#include "app/SnapshotMode.h"
#include "terminal/CommandLine.h"
#include "terminal/PortListing.h"

#include <QCoroTask>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {
// The outcome of one run. Exit codes on Unix lie between 0 and 255, so -1 cannot be mistaken for a
// status the program chose.
struct Ran {
    int status = -1;
    QString out;
    QString err;
};

// The real program from a terminal without a desktop.
Ran runProgram(const QStringList& arguments, const QString& home, const QHash<QString, QString>& more = {}) {
    // Starts from the caller's environment so that the search path and library settings survive;
    // what would sway the result is then removed or replaced.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Without these removals, a test started inside a desktop session would hand its display to
    // the child, and the "no desktop" case would not be reached.
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "TIDEWELL_SNAPSHOT"})
        env.remove(name);
    env.insert("HOME", home);
    // XDG_CONFIG_HOME wins over HOME when settings are looked up, so changing HOME alone could
    // still lead to the user's own configuration.
    env.insert("XDG_CONFIG_HOME", home + "/config");
    // The extra variables go in last, so a test can override what was set above or put back a
    // variable that was removed.
    for (auto it = more.cbegin(); it != more.cend(); ++it)
        env.insert(it.key(), it.value());
    QProcess program;
    program.setProcessEnvironment(env);
    program.start(TIDEWELL_BINARY, arguments);
    // While it waits, QProcess keeps emptying both pipes into its buffers, so a long listing
    // cannot fill a pipe and stall the child.
    if (!program.waitForFinished(30000)) program.kill();
    // After a crash the exit code has no meaning, so it is replaced by -1.
    return {program.exitStatus() == QProcess::NormalExit ? program.exitCode() : -1,
            QString::fromUtf8(program.readAllStandardOutput()),
            QString::fromUtf8(program.readAllStandardError())};
}

// Fails at once without suspending. It is a coroutine because the monitor's scanPorts has to
// return a task, even for a canned result.
QCoro::Task<PortMonitor::ScanPortsResult> failingScan() {
    co_return std::unexpected(ScanError{"/proc lists no process", ScanError::Case::socketScanFailed});
}
} // namespace

// The tests share one temporary home, deleted with the object. Files written there outlive the
// test that made them, so a new test should pick a file name of its own, as settings.ini and
// option.png are.
class TestCommandLine : public QObject {
    Q_OBJECT
    QTemporaryDir home;

private slots:
    void argumentsMakeOneCommand_data() {
        // QFETCH looks columns up by name and type at run time, so a column renamed or retyped
        // here has to change in the test function too.
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("action");
        QTest::addColumn<bool>("json");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("error"); // empty: none
        using A = CommandLine::Action;
        QTest::newRow("nothing") << QStringList{} << int(A::tray) << false << ""
                                 << "";
        QTest::newRow("-h") << QStringList{"-h"} << int(A::help) << false << ""
                            << "";
        QTest::newRow("--help") << QStringList{"--help"} << int(A::help) << false << ""
                                << "";
        QTest::newRow("--version") << QStringList{"--version"} << int(A::version) << false << ""
                                   << "";
        QTest::newRow("--list") << QStringList{"--list"} << int(A::list) << false << ""
                                << "";
        // The arguments stand in the reverse order of the row's name: --json is accepted before
        // the command it belongs to.
        QTest::newRow("--list --json") << QStringList{"--json", "--list"} << int(A::list) << true << ""
                                       << "";
        // This form and the next cover both ways of giving a value, as the following argument and
        // after an equals sign. The space in "a b.png" must survive as part of one name.
        QTest::newRow("--snapshot FILE")
            << QStringList{"--snapshot", "a b.png"} << int(A::snapshot) << false << "a b.png"
            << "";
        QTest::newRow("--snapshot=FILE")
            << QStringList{"--snapshot=x.png"} << int(A::snapshot) << false << "x.png"
            << "";
        // The 0 in the rows with an error is a filler for the action: the test returns before it
        // compares it.
        QTest::newRow("unknown") << QStringList{"--bogus"} << 0 << false << ""
                                 << "Unknown option 'bogus'.";
        // Qt's command line parser brings --help-all along with its standard help option; here it
        // has to be refused like an option nobody defined.
        QTest::newRow("Qt's own") << QStringList{"--help-all"} << 0 << false << ""
                                  << "Unknown option 'help-all'.";
        QTest::newRow("a word") << QStringList{"list"} << 0 << false << ""
                                << "Unexpected argument 'list'.";
        QTest::newRow("--json alone") << QStringList{"--json"} << 0 << false << ""
                                      << "--json goes with --list.";
        // Each of the two would be accepted alone. Together they are an error, so neither silently
        // wins over the other.
        QTest::newRow("two commands")
            << QStringList{"--list", "--snapshot", "x.png"} << 0 << false << ""
            << "Choose one of --help, --version, --list, --kill, --wait, --wait-free and "
               "--snapshot.";
        QTest::newRow("--snapshot without file") << QStringList{"--snapshot"} << 0 << false << ""
                                                 << "Missing value after '--snapshot'.";
        // An equals sign with nothing after it does give a value, an empty one, so it gets a
        // different message from the row above, where the value is missing.
        QTest::newRow("--snapshot empty") << QStringList{"--snapshot="} << 0 << false << ""
                                          << "--snapshot needs the name of a file.";
    }
    void argumentsMakeOneCommand() {
        QFETCH(QStringList, arguments);
        QFETCH(int, action);
        QFETCH(bool, json);
        QFETCH(QString, file);
        QFETCH(QString, error);
        // The first entry takes the place of the program's name, as in argv, and is not read as an
        // argument.
        const CommandLine command(QStringList{"tidewell"} + arguments);
        // Compared first, so that a row which should parse but does not shows the parser's message
        // instead of a wrong action.
        QCOMPARE(command.error().value_or(QString()), error);
        if (!error.isEmpty()) return;
        QCOMPARE(int(command.action()), action);
        QCOMPARE(command.json(), json);
        QCOMPARE(command.snapshotFile(), file);
    }

    // The commands that take ports: which ports, in order and once each, and the options that go with them.
    void portsAndTheirOptions_data() {
        // The rows without --timeout expect 30, the default number of seconds, and this holds for
        // commands that do not wait as well.
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("error"); // empty: none
        QTest::addColumn<QStringList>("ports");
        QTest::addColumn<bool>("force");
        QTest::addColumn<bool>("yes");
        QTest::addColumn<int>("seconds");
        const QStringList none;
        // For --kill a bare number means the TCP port, so 8000 comes back as 8000/tcp. The --list
        // and --wait rows below keep the bare number.
        QTest::newRow("--kill one") << QStringList{"--kill", "8000"} << "" << QStringList{"8000/tcp"} << false
                                    << false << 30;
        // Three words give two ports: 5353/UDP is put in lower case, and the last 8000 means
        // 8000/tcp, which is already in the list, so it is dropped.
        QTest::newRow("--kill several, tcp and udp")
            << QStringList{"--kill", "8000/tcp", "5353/UDP", "8000", "--force", "--yes"} << ""
            << QStringList{"8000/tcp", "5353/udp"} << true << true << 30;
        // 631 stays ahead of 22: the ports keep the order they were typed in and are not sorted.
        QTest::newRow("--list some") << QStringList{"--list", "631", "22"} << "" << QStringList{"631", "22"}
                                     << false << false << 30;
        QTest::newRow("--wait") << QStringList{"--wait", "3000", "--timeout", "5"} << ""
                                << QStringList{"3000"} << false << false << 5;
        QTest::newRow("--wait-free") << QStringList{"--wait-free", "3000"} << "" << QStringList{"3000"}
                                     << false << false << 30;
        QTest::newRow("--kill nothing")
            << QStringList{"--kill"} << "--kill needs the ports to end, such as 8000 or 5353/udp." << none
            << false << false << 30;
        // Each word breaks a different rule: 0 and 65536 lie just outside the range, +80 has a
        // sign, 80/sctp names another protocol, 80/ names none, eighty has no digits and
        // 80/tcp/udp names two.
        for (const char* word : {"0", "65536", "+80", "80/sctp", "80/", "eighty", "80/tcp/udp"})
            QTest::newRow(qPrintable(QString("not a port: ") + word))
                << QStringList{"--kill", word}
                << QString("'%1' is not a port: give a number from 1 to 65535, with /tcp or /udp after it if "
                           "you like.")
                       .arg(word)
                << none << false << false << 30;
        QTest::newRow("--wait two") << QStringList{"--wait", "1", "2"}
                                    << "--wait and --wait-free take one port." << none << false << false
                                    << 30;
        QTest::newRow("--force alone")
            << QStringList{"--force"} << "--force and --yes go with --kill." << none << false << false << 30;
        QTest::newRow("--timeout with --kill")
            << QStringList{"--kill", "1", "--timeout", "3"} << "--timeout goes with --wait and --wait-free."
            << none << false << false << 30;
        QTest::newRow("--timeout not a number")
            << QStringList{"--wait", "1", "--timeout", "soon"} << "--timeout needs a number of seconds."
            << none << false << false << 30;
        // Without a command that takes ports, a number is refused with the same message as any
        // stray word.
        QTest::newRow("ports without a command")
            << QStringList{"8000"} << "Unexpected argument '8000'." << none << false << false << 30;
    }
    void portsAndTheirOptions() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, error);
        QFETCH(QStringList, ports);
        QFETCH(bool, force);
        QFETCH(bool, yes);
        QFETCH(int, seconds);
        const CommandLine command(QStringList{"tidewell"} + arguments);
        QCOMPARE(command.error().value_or(QString()), error);
        if (!error.isEmpty()) return;
        QStringList named;
        // Ports are compared as text and in sequence, so a wrong order or a repeated port fails as
        // well as a wrong number.
        for (const PortSpec& port : command.ports())
            named.append(port.text());
        QCOMPARE(named, ports);
        QCOMPARE(command.force(), force);
        QCOMPARE(command.yes(), yes);
        QCOMPARE(command.waitSeconds(), seconds);
    }

    // What a terminal gets: the answer on standard output with status 0, a mistake on standard error
    // with status 2, and never the tray program started instead.
    void terminalCommands_data() {
        // The out and err columns hold a fragment the stream must contain. An empty one demands
        // that the stream stays silent, which also catches an answer sent to the wrong stream.
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("out");
        QTest::addColumn<QString>("err");
        QTest::newRow("help") << QStringList{"--help"} << 0 << "--list"
                              << "";
        QTest::newRow("help names the variables")
            << QStringList{"--help"} << 0 << "TIDEWELL_SNAPSHOT_APPEARANCE=dark"
            << "";
        // The literals around TIDEWELL_VERSION join into one string when compiled, so the expected
        // line carries the version this test was built with.
        QTest::newRow("version") << QStringList{"--version"} << 0 << "Tidewell " TIDEWELL_VERSION "\n"
                                 << "";
        // The parser's message gets the program's name in front and a pointer to --help on the
        // next line.
        QTest::newRow("unknown option") << QStringList{"--bogus"} << 2 << ""
                                        << "tidewell: Unknown option 'bogus'.\nTry 'tidewell --help'";
        QTest::newRow("json alone") << QStringList{"--json"} << 2 << ""
                                    << "tidewell: --json goes with --list.";
        // The command line is valid here, so the status is 1 and not the 2 of a mistake. The
        // message has to point to --snapshot, which works without a desktop.
        QTest::newRow("no desktop") << QStringList{} << 1 << ""
                                    << "--snapshot ports.png";
        // `tidewell` hands these to the desktop's program, which answers them as the terminal's does.
        QTest::newRow("snapshot without a file") << QStringList{"--snapshot"} << 2 << ""
                                                 << "tidewell: Missing value after '--snapshot'.";
        QTest::newRow("snapshot with another command")
            << QStringList{"--snapshot=x.png", "--list"} << 2 << ""
            << "tidewell: Choose one of --help, --version, --list, --kill, --wait, --wait-free and "
               "--snapshot.";
    }
    void terminalCommands() {
        QFETCH(QStringList, arguments);
        QFETCH(int, status);
        QFETCH(QString, out);
        QFETCH(QString, err);
        const Ran ran = runProgram(arguments, home.path());
        QCOMPARE(ran.status, status);
        // On a mismatch the whole stream is printed, since the status alone would not tell what
        // the program said.
        QVERIFY2(out.isEmpty() ? ran.out.isEmpty() : ran.out.contains(out), qPrintable(ran.out));
        QVERIFY2(err.isEmpty() ? ran.err.isEmpty() : ran.err.contains(err), qPrintable(ran.err));
    }

    // The listing is the whole answer to "is this port in use?": a process the user hid from the panel
    // and a system service the panel hides (cupsd) are listed all the same, and the user's settings are
    // left as they were.
    void theListingHidesNothingThePanelHides() {
        // A home of its own, because the settings file written below would otherwise affect the
        // other tests that run the program.
        QTemporaryDir dir;
        // This path has to agree with runProgram, which points XDG_CONFIG_HOME at the config
        // folder under the home it is given.
        QDir().mkpath(dir.filePath("config/Tidewell"));
        const QString settings = dir.filePath("config/Tidewell/Tidewell.conf");
        {
            // The file closes at the end of this block, which writes its buffer out before the
            // program reads the settings.
            QFile file(settings);
            QVERIFY(file.open(QIODevice::WriteOnly));
            // Both ways of hiding are switched on, by process name and for system services, so
            // that a listing which applied either would lose a row.
            file.write("[General]\nhiddenProcessNames=hiddenserver\nhideMacOSServices=true\n");
        }
        QProcess hidden, cupsd;
        // A process takes its name from the file it was started from, so copies of the Python
        // interpreter pass for hiddenserver and cupsd.
        for (auto [process, name] : {std::pair{&hidden, "hiddenserver"}, std::pair{&cupsd, "cupsd"}}) {
            const QString copy = dir.filePath(name);
            QVERIFY(QFile::copy("/usr/bin/python3", copy));
            // Binding to port 0 lets the kernel choose a free port. The number is printed after
            // listen, so reading it also means that the socket is ready. The flush is needed
            // because output to a pipe is buffered and would otherwise stay inside Python during
            // the sleep.
            process->start(copy,
                           {"-c", "import socket,time\ns=socket.socket();s.bind(('127.0.0.1',0));s.listen()\n"
                                  "print(s.getsockname()[1],flush=True)\ntime.sleep(60)"});
            QVERIFY(process->waitForStarted());
            QVERIFY(process->waitForReadyRead(20000));
        }
        const quint16 hiddenPort = quint16(hidden.readLine().trimmed().toUInt());
        const quint16 cupsPort = quint16(cupsd.readLine().trimmed().toUInt());
        // The bytes are taken before the first run and compared at the end, so even a rewrite that
        // keeps the same values but changes their layout counts as a change.
        const QByteArray before = [&] {
            QFile file(settings);
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        }();
        const Ran ran = runProgram({"--list", "--json"}, dir.path());
        // Only the ports named, when some are.
        const Ran one = runProgram({"--list", "--json", QString::number(cupsPort)}, dir.path());
        // Both servers are ended before the results are checked, because a failing check returns
        // from the function at once.
        for (QProcess* process : {&hidden, &cupsd}) {
            process->kill();
            QVERIFY(process->waitForFinished());
        }
        QCOMPARE(ran.status, 0);
        QSet<int> listed;
        // Other listeners of the machine may appear in the listing too, so the test looks for its
        // two ports and does not count rows. Output that is not JSON gives an empty array and
        // fails the same checks.
        for (const QJsonValue row : QJsonDocument::fromJson(ran.out.toUtf8()).array())
            listed.insert(row["port"].toInt());
        QVERIFY2(listed.contains(hiddenPort), qPrintable(ran.out));
        QVERIFY2(listed.contains(cupsPort), qPrintable(ran.out));
        QCOMPARE(one.status, 0);
        const QJsonArray only = QJsonDocument::fromJson(one.out.toUtf8()).array();
        // Both servers were running during this run, so a single row shows that naming a port
        // filters the rest out.
        QCOMPARE(only.size(), 1);
        QCOMPARE(only.first()["port"].toInt(), int(cupsPort));
        QFile after(settings);
        QVERIFY(after.open(QIODevice::ReadOnly));
        QCOMPARE(after.readAll(), before);
    }

    // The demo's rows as a script reads them: its containers with their compose names, kinds, folders,
    // and the address of what answers HTTP.
    void jsonHoldsEveryRow() {
        // waitFor runs an event loop until the task is done, which needs the application object
        // that the test's main function creates.
        const auto monitor = QCoro::waitFor(makeDemoMonitor());
        const QJsonArray rows = QJsonDocument::fromJson(portJson(*monitor)).array();
        QCOMPARE(rows.size(), SnapshotDemo::rows().size());
        // Rows are looked up by port because their order is not part of this test. A port that is
        // absent yields an empty object, and the comparisons on it then fail.
        QHash<int, QJsonObject> byPort;
        for (const QJsonValue& row : rows)
            byPort.insert(row["port"].toInt(), row.toObject());

        const QJsonObject database = byPort.value(5433);
        QCOMPARE(database["pid"].toInt(), 1873);
        QCOMPARE(database["kind"].toString(), QString("postgres"));
        const QJsonObject container = database["container"].toObject();
        QCOMPARE(container["name"].toString(), QString("shop-postgres-1"));
        QCOMPARE(container["project"].toString(), QString("shop"));
        QCOMPARE(container["service"].toString(), QString("postgres"));
        // This is the port inside the container, 5432; the row itself is found under 5433, the
        // port on the host.
        QCOMPARE(container["port"].toInt(), 5432);
        const QJsonObject mail = byPort.value(8025);
        // A container that compose did not start has a name but no project.
        QVERIFY(mail["container"].toObject()["project"].isNull());
        QCOMPARE(mail["url"].toString(), QString("http://localhost:8025"));
        const QJsonObject web = byPort.value(3000);
        QCOMPARE(web["folder"].toString(), QString("/home/dev/Projects/shop-web"));
        QCOMPARE(web["address"].toString(), QString("127.0.0.1"));
        QCOMPARE(web["ipVersions"].toArray(), QJsonArray{4});
        // On a constant object a missing key reads as undefined, not null, so this asks for the
        // key to be present with the value null.
        QVERIFY(web["container"].isNull());
        QCOMPARE(byPort.value(22)["kind"].toString(), QString("ssh"));
        QVERIFY(byPort.value(22)["folder"].isNull());
    }

    // The table: one line per row under the header, columns aligned, the last one where it runs.
    void tableLinesUpItsColumns() {
        const auto monitor = QCoro::waitFor(makeDemoMonitor());
        // Skipping empty parts keeps a newline at the end of the table from counting as another
        // line.
        const QStringList lines = portTable(*monitor, "/home/dev").split(u'\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), SnapshotDemo::rows().size() + 1);
        QVERIFY(lines[0].startsWith("PORT "));
        // The column's place is read from the header, so the test still holds when wider values
        // move it.
        const qsizetype kindColumn = lines[0].indexOf("KIND");
        // A value must begin exactly under the K of KIND with a blank before it, so neither an
        // overlong earlier column nor a shifted value passes.
        for (const QString& line : lines.mid(1))
            QVERIFY2(line.at(kindColumn - 1) == u' ' && line.at(kindColumn) != u' ', qPrintable(line));
        // Finds the line of a port that the table holds; the result is dereferenced directly. The
        // space after the number keeps 3000 from matching 30000.
        const auto line = [&](const QString& port) {
            return *std::find_if(lines.cbegin(), lines.cend(),
                                 [&](const QString& l) { return l.startsWith(port + ' '); });
        };
        QVERIFY2(line("5433").endsWith("shop-postgres-1 (shop/postgres)"), qPrintable(line("5433")));
        // The row's folder is /home/dev/Projects/shop-web. The blank before the name requires its
        // last part alone, since a full path would have a slash there.
        QVERIFY2(line("3000").endsWith(" shop-web"), qPrintable(line("3000")));
        QVERIFY2(line("3000").contains(" HTTP "), qPrintable(line("3000")));
    }

    // A scan that fails is no empty list: the reason, for the program to print with status 1.
    void aFailedScanIsAnError() {
        // A settings file in the temporary home keeps this monitor away from the user's own
        // settings.
        PortMonitor monitor(std::make_unique<QSettings>(home.filePath("settings.ini"), QSettings::IniFormat));
        monitor.scanPorts = [] { return failingScan(); };
        const auto listing = QCoro::waitFor(portListing(monitor, true));
        QVERIFY(!listing);
        // The text is built from three parts: what was attempted, the words for the error's case
        // and the detail given in failingScan.
        QCOMPARE(listing.error(),
                 QString("could not list the ports: socket scan failed: /proc lists no process"));
    }

    // `tidewell` alone, away from the programs it becomes, runs the installed one; where none is
    // installed, it says which one it could not start.
    void theCommandAloneNamesTheProgramItLacks() {
        QTemporaryDir away;
        QVERIFY(QFile::copy(TIDEWELL_BINARY, away.filePath("tidewell")));
        QProcess program;
        // Started directly, because runProgram would run the binary from its build folder, where
        // its companions may lie next to it.
        program.start(away.filePath("tidewell"), {"--version"});
        QVERIFY(program.waitForFinished(30000));
        const QString err = QString::fromUtf8(program.readAllStandardError());
        // The outcome depends on the machine: where the terminal program is installed, the copy
        // has to find it and pass its answer on, and the test ends there.
        if (QFile::exists(TIDEWELL_TERMINAL_INSTALLED)) {
            QVERIFY2(program.exitCode() == 0, qPrintable(err));
            QVERIFY(program.readAllStandardOutput().startsWith("Tidewell "));
            return;
        }
        QCOMPARE(program.exitCode(), 1);
        QVERIFY2(err.startsWith("tidewell: could not start ") && err.contains("/tidewell-terminal: "),
                 qPrintable(err));
    }

    // The option names the file; the variables that choose the picture still apply.
    void snapshotOptionNamesTheFile() {
        const QString file = home.filePath("option.png");
        // runProgram removes TIDEWELL_SNAPSHOT, so the file's name can come from the option alone,
        // while these two variables choose the demo's content and the scale.
        const Ran ran = runProgram({"--snapshot", file}, home.path(),
                                   {{"TIDEWELL_SNAPSHOT_DEMO", "1"}, {"TIDEWELL_SNAPSHOT_SCALE", "2"}});
        QCOMPARE(ran.status, 0);
        const QImage picture(file);
        QVERIFY(!picture.isNull());
        // At scale 2 a panel of 300 points is 600 pixels wide, and a whole number of points gives
        // an even number of pixels.
        QCOMPARE(picture.width() % 2, 0); // twice the panel's width in points
        QVERIFY(picture.width() >= 2 * 300);
    }
};

// The main function without a GUI lets the test itself run without a display; reading a picture
// into a QImage does not need one.
QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_commandline.moc"
