/*
 * Checks how a listening port becomes what the user is shown: describeProcess reads the process
 * behind the port, and ProcessPresenter joins those details with a service kind into a name, an
 * icon, paths and a command line. Tests that need a live process start a child, wait in portOf
 * until its arguments can be read, and end it themselves. The setup step comes first, since it
 * points the XDG variables at a temporary folder and so decides which desktop entries can be
 * found. The other tests feed fixed data to entry parsing and matching, folder names, command-line
 * cutting and symbol drawing.
 */
#include "discovery/ProcessQueries.h"
#include "platform/DesktopEntries.h"
#include "platform/SymbolImages.h"
#include "presentation/ProcessDescriber.h"
#include "presentation/ProcessPresenter.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using OptText = std::optional<QString>;
Q_DECLARE_METATYPE(OptText)

namespace {
// Creates the missing parent folders first, because QFile::open does not. If the open fails,
// QVERIFY records it and leaves this helper alone; the calling test carries on.
void writeFile(const QString& path, const QByteArray& contents) {
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(contents);
}

// Waits until the child has run exec: some kernels (gVisor among them) show an empty argument area for
// a moment afterwards, and a process is described once.
ListeningPort portOf(const QProcess& p, const QString& name) {
    // After 5 s the loop gives up and the port is returned all the same, so a stuck child shows up
    // in the caller's comparisons and not as a hanging run.
    QDeadlineTimer deadline(5000);
    while (!processArguments(qint32(p.processId())) && !deadline.hasExpired())
        QTest::qWait(10);
    return {qint32(p.processId()), name, "dev", 3000, "127.0.0.1", IPVersion::v4};
}
} // namespace

// Qt Test finds the private slots by name and runs a slot ending in _data before its partner, to
// supply the rows QFETCH reads. The folder is a member because the environment points into it
// during the whole run.
class TestProcessPresentation : public QObject {
    Q_OBJECT
    QTemporaryDir data; // XDG data folders with one application entry

private slots:
    // Runs once, before the first test. The Exec line puts env and an assignment before the
    // program, so finding tail means looking past both.
    void initTestCase() {
        // An application entry for "tail", so a tail process resolves as a desktop application.
        writeFile(
            data.filePath("apps/applications/follow.desktop"),
            "[Desktop Entry]\nType=Application\nName=Follower\nName[de]=Verfolger\nExec=env A=1 tail -f %F\n"
            "Icon=" +
                data.filePath("icon.svg").toUtf8() + "\n");
        // QFile::copy fails when the source is missing or the target exists, and it overwrites
        // nothing. If the icon resources are not registered yet, this copy fails and the repeat
        // below does the work; otherwise the repeat changes nothing.
        QFile::copy(":/icons/globe.svg", data.filePath("icon.svg"));
        symbolImage("globe"); // loads the bundled icons so the copy above has a source
        QFile::copy(":/icons/globe.svg", data.filePath("icon.svg"));
        // Set before any process is described. The second variable names a folder that is not
        // created, which keeps the applications installed on this machine out of the results.
        qputenv("XDG_DATA_HOME", data.filePath("apps").toUtf8());
        qputenv("XDG_DATA_DIRS", data.filePath("none").toUtf8());
    }

    void presentationOfACommandLineServer() {
        QTemporaryDir dir;
        QProcess child;
        child.setWorkingDirectory(dir.path());
        // The shell stays the process (": " after sleep keeps it from exec'ing), with a long argument list.
        child.start("/bin/sh", {"-c", "sleep 30; :", QString(400, u'x')});
        QVERIFY(child.waitForStarted());

        ProcessPresenter presenter;
        const ListeningPort port = portOf(child, "sh");
        const ProcessDetails details = describeProcess(port);
        const auto p = presenter.present(port, details, ServiceKind::postgres);
        QCOMPARE(p.displayName, QString("sh"));
        QVERIFY(p.icon.isMask()); // the kind's symbol stands in for a missing application icon
        // /bin/sh is a link on many systems, while the kernel reports the file that really runs,
        // so the expected path is resolved first.
        QCOMPARE(p.executablePath, OptText(QFileInfo("/bin/sh").canonicalFilePath()));
        QCOMPARE(p.workingDirectory, OptText(QFileInfo(dir.path()).canonicalFilePath()));
        // Joined by spaces, the arguments take 423 characters: 7 for /bin/sh, 2 for -c, 11 for the
        // script, 400 x and three spaces. The cut at 300 leaves 277 of the x.
        QCOMPARE(p.commandLine->size(), 300);
        QVERIFY(p.commandLine->startsWith("/bin/sh -c sleep 30; : xxx"));
        QVERIFY(p.startDate);
        QVERIFY(qAbs(p.startDate->secsTo(QDateTime::currentDateTimeUtc())) < 10);
        // The start the scan read with the port is the moment /proc gives, to the millisecond.
        const auto record = processRecord(port.pid);
        QVERIFY(record);
        ListeningPort scanned = port;
        scanned.startTicks = record->startTicks;
        const auto started = describeProcess(scanned).startDate;
        QVERIFY(started);
        // Microseconds are cut down to whole milliseconds before the sum: 5 s and 250999 µs give
        // 5250.
        QCOMPARE(started->toMSecsSinceEpoch(),
                 record->startSeconds * 1000 + record->startMicroseconds / 1000);
        QCOMPARE(started, details.startDate);

        // Another kind gives the same name and paths; only the stand-in symbol changes.
        const auto other = presenter.present(port, details, ServiceKind::ssh);
        QCOMPARE(other.displayName, p.displayName);
        QCOMPARE(other.workingDirectory, p.workingDirectory);
        // QIcon has no equality operator, so cacheKey stands in: copies of one icon share it,
        // icons built separately do not. The next check therefore needs symbol and present to hand
        // out the same icon for a kind, not a fresh one each time.
        QVERIFY(other.icon.cacheKey() != p.icon.cacheKey());
        QCOMPARE(presenter.symbol(ServiceKind::ssh).cacheKey(), other.icon.cacheKey());
        child.kill();
        child.waitForFinished();
    }

    // A row without a process (another user's listener) is named by what the scanner gave.
    void aPortWithoutAProcessIsShownByItsName() {
        // A pid of 0 stands for no known process. The inode set below does not change that:
        // describeProcess must still return default-constructed details.
        ListeningPort port{0, "postgresql@15-main", "postgres", 5432, "*", IPVersion::v4};
        port.socketInode = 77;
        QCOMPARE(describeProcess(port), ProcessDetails{});
        ProcessPresenter presenter;
        const auto p = presenter.present(port, {}, ServiceKind::postgres);
        QCOMPARE(p.displayName, QString("postgresql@15-main"));
        QCOMPARE(p.icon.cacheKey(), presenter.symbol(ServiceKind::postgres).cacheKey());
    }

    void desktopApplicationGivesNameAndIcon() {
        QProcess child;
        child.start("/usr/bin/tail", {"-f", "/dev/null"});
        QVERIFY(child.waitForStarted());
        ProcessPresenter presenter;
        const ListeningPort port = portOf(child, "tail");
        const ProcessDetails details = describeProcess(port);
        QCOMPARE(details.applicationName, QString("Follower"));
        const auto p = presenter.present(port, details, ServiceKind::tcp);
        QCOMPARE(p.displayName, QString("Follower"));
        QVERIFY(!p.icon.isNull());
        QVERIFY(!p.icon.isMask());
        // An application whose icon cannot be found is shown as the process it is.
        ProcessDetails iconless = details;
        // The copy still has Follower as its applicationName, so the missing icon file alone makes
        // the presenter drop that name and go back to the port's.
        iconless.iconName = data.filePath("missing.svg");
        QCOMPARE(presenter.present(port, iconless, ServiceKind::tcp).displayName, QString("tail"));
        child.kill();
        child.waitForFinished();
    }

    // A process is an application's by its program's path (through the links the entry names), by a
    // bare program name, or by its window class.
    void anEntryIsFoundByPathNameOrWindowClass_data() {
        QTest::addColumn<QString>("executable");
        QTest::addColumn<QString>("process");
        QTest::addColumn<QString>("application"); // empty: none
        const QString sleep = QFileInfo("/bin/sleep").canonicalFilePath();
        // Exec names bin/nap, while the process runs as the resolved sleep binary under the name
        // sleep. The link has to be followed; comparing names would find nothing.
        QTest::newRow("the entry's link to the program") << sleep << "sleep"
                                                         << "Napper";
        QTest::newRow("a bare program name") << QFileInfo("/bin/tail").canonicalFilePath() << "tail"
                                             << "Follower";
        // Neither the path nor the name fits this entry's Exec. StartupWMClass=Navigator matches
        // the process name instead, ignoring case.
        QTest::newRow("the window class, in any case") << "/opt/web/web-bin"
                                                       << "navigator"
                                                       << "Browser";
        QTest::newRow("none of them") << QFileInfo("/bin/cat").canonicalFilePath() << "cat"
                                      << "";
    }
    void anEntryIsFoundByPathNameOrWindowClass() {
        QFETCH(QString, executable);
        QFETCH(QString, process);
        QFETCH(QString, application);
        QTemporaryDir apps;
        QVERIFY(QDir(apps.path()).mkpath("bin"));
        QVERIFY(QFile::link(QFileInfo("/bin/sleep").canonicalFilePath(), apps.filePath("bin/nap")));
        writeFile(apps.filePath("nap.desktop"), "[Desktop Entry]\nType=Application\nName=Napper\nExec=" +
                                                    apps.filePath("bin/nap").toUtf8() + " 1\n");
        writeFile(apps.filePath("follow.desktop"),
                  "[Desktop Entry]\nType=Application\nName=Follower\nExec=tail\n");
        writeFile(apps.filePath("web.desktop"), "[Desktop Entry]\nType=Application\nName=Browser\n"
                                                "Exec=/nowhere/web %u\nStartupWMClass=Navigator\n");
        const DesktopEntries entries({apps.path()}, {});
        const auto found = entries.match(executable, process);
        QCOMPARE(found ? found->name : QString(), application);
    }

    // The user's own entry hides the system's of the same name, as the folders come first to last.
    void anEarlierFolderHidesTheSameEntryInALaterOne() {
        QTemporaryDir user, system;
        writeFile(user.filePath("tool.desktop"), "[Desktop Entry]\nType=Application\nName=Mine\nExec=tail\n");
        writeFile(system.filePath("tool.desktop"),
                  "[Desktop Entry]\nType=Application\nName=Theirs\nExec=tail\n");
        const auto tail = QFileInfo("/bin/tail").canonicalFilePath();
        const auto found = DesktopEntries({user.path(), system.path()}, {}).match(tail, "tail");
        QCOMPARE(found ? found->name : QString(), QString("Mine"));
        // Both files share a name and an Exec line, so swapping the folders must swap the answer;
        // a choice by content would not.
        const auto reversed = DesktopEntries({system.path(), user.path()}, {}).match(tail, "tail");
        QCOMPARE(reversed ? reversed->name : QString(), QString("Theirs"));
    }

    void projectFolderName_data() {
        QTest::addColumn<OptText>("directory");
        QTest::addColumn<OptText>("folder");
        QTest::newRow("absent") << OptText() << OptText();
        QTest::newRow("root") << OptText("/") << OptText();
        QTest::newRow("home") << OptText("/home/dev") << OptText();
        QTest::newRow("project") << OptText("/home/dev/Projects/shop-web") << OptText("shop-web");
        QTest::newRow("usr") << OptText("/usr/local/var/postgres") << OptText();
        // Prefixes are compared by whole path components: /usrdata is not below /usr, just as
        // .localstuff further down is not .local.
        QTest::newRow("usr as a prefix only") << OptText("/usrdata/app") << OptText("app");
        // Home is recognised by exact comparison with /home/dev. A trailing slash or another case
        // makes it an ordinary directory, named by its last non-empty component.
        QTest::newRow("home with a slash") << OptText("/home/dev/") << OptText("dev");
        QTest::newRow("home in other case") << OptText("/Home/dev") << OptText("dev");
        QTest::newRow("daemon in /var/lib") << OptText("/var/lib/postgresql/15/main") << OptText();
        QTest::newRow("etc") << OptText("/etc/nginx") << OptText();
        QTest::newRow("a folder named like etc elsewhere") << OptText("/srv/ETC") << OptText("ETC");
        QTest::newRow("run") << OptText("/run/user/1000") << OptText();
        QTest::newRow("user cache") << OptText("/home/dev/.cache/pip") << OptText();
        QTest::newRow("user data") << OptText("/home/dev/.local/share/app") << OptText();
        QTest::newRow("user config") << OptText("/home/dev/.config/app") << OptText();
        QTest::newRow("dot folder of a project")
            << OptText("/home/dev/.localstuff") << OptText(".localstuff");
    }
    void projectFolderName() {
        QFETCH(OptText, directory);
        QFETCH(OptText, folder);
        // The leading :: reaches the free function; without it the name would mean this slot,
        // which takes no arguments.
        QCOMPARE(::projectFolderName(directory, "/home/dev"), folder);
    }

    void commandLineCutsCharacters() {
        QCOMPARE(commandLineText({"node", "server.js", "--port=3000"}),
                 QString("node server.js --port=3000"));
        QCOMPARE(commandLineText({QString(1000, u'é')}), QString(300, u'é'));
        const QString emoji = QString::fromUtf8("\xF0\x9F\x9A\x80"); // two UTF-16 units
        // The limit counts characters, not UTF-16 units: 400 emoji are 800 units, and 300 of them,
        // 600 units, must remain. Cutting at 300 units would leave just 150.
        QCOMPARE(commandLineText({emoji.repeated(400)}), emoji.repeated(300));
    }

    void desktopEntryParsing_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("name"); // empty: no entry
        QTest::addColumn<QString>("program");
        // All rows are parsed for de_DE. A name for the full locale is taken here, the next row
        // falls back to the bare language, and the French name further down loses to the plain
        // one.
        QTest::newRow("localized name")
            << QByteArray(
                   "[Desktop Entry]\nType=Application\nName=Files\nName[de_DE]=Dateien\nExec=nautilus %U\n")
            << "Dateien"
            << "nautilus";
        QTest::newRow("language fallback")
            << QByteArray("[Desktop "
                          "Entry]\nType=Application\nName=Files\nName[de]=Dateien\nExec=/usr/bin/nautilus\n")
            << "Dateien"
            << "/usr/bin/nautilus";
        QTest::newRow("CR LF, spaces around =, another language's name")
            << QByteArray("[Desktop Entry]\r\nType = Application\r\nName[fr]=Fichiers\r\nName = Files \r\n"
                          "Exec= nautilus\r\n")
            << "Files"
            << "nautilus";
        QTest::newRow("TryExec first")
            << QByteArray(
                   "[Desktop Entry]\nType=Application\nName=X\nTryExec=xapp\nExec=launcher --run xapp\n")
            << "X"
            << "xapp";
        QTest::newRow("quoted program")
            << QByteArray("[Desktop Entry]\nType=Application\nName=Q\nExec=\"/opt/My App/bin/app\" %f\n")
            << "Q"
            << "/opt/My App/bin/app";
        // The entry stays valid but its program is empty. Were it sh, any shell process could be
        // taken for this application.
        QTest::newRow("shell launcher matches nothing")
            << QByteArray("[Desktop Entry]\nType=Application\nName=S\nExec=sh -c \"foo\"\n") << "S"
            << "";
        QTest::newRow("no name") << QByteArray("[Desktop Entry]\nType=Application\nExec=x\n") << ""
                                 << "";
        QTest::newRow("link") << QByteArray("[Desktop Entry]\nType=Link\nName=L\nURL=http://x\n") << ""
                              << "";
        QTest::newRow("hidden") << QByteArray("[Desktop Entry]\nType=Application\nName=H\nHidden=true\n")
                                << ""
                                << "";
        // Name=New belongs to another group and must not be used although it comes first. The two
        // malformed lines are skipped, and a missing Exec gives an empty program, not a missing
        // entry.
        QTest::newRow("keys of another group")
            << QByteArray("[Desktop Action new]\nName=New\n[Desktop "
                          "Entry]\nType=Application\nName=Main\n=odd\nnoequals\n")
            << "Main"
            << "";
        // The length is passed because the data starts with a zero byte, where a C string would
        // end.
        QTest::newRow("binary junk") << QByteArray("\x00\xff\xfe[[[=\n", 8) << ""
                                     << "";
    }
    void desktopEntryParsing() {
        QFETCH(QByteArray, file);
        QFETCH(QString, name);
        QFETCH(QString, program);
        const auto entry = parseDesktopEntry(file, "/x.desktop", "de_DE");
        QCOMPARE(entry.has_value(), !name.isEmpty());
        if (entry) {
            QCOMPARE(entry->name, name);
            QCOMPARE(entry->program, program);
        }
    }

    void everySymbolHasAnImage() {
        ProcessPresenter presenter;
        for (ServiceKind kind : ServiceKinds::allCases())
            QVERIFY(!presenter.symbol(kind).isNull());
        // These names are also drawn at 16 by 16, because an icon object can exist and still yield
        // no pixmap.
        for (const char* name :
             {"shippingbox.fill", "dot.radiowaves.left.and.right", "arrow.clockwise", "gearshape",
              "exclamationmark.triangle.fill", "network.slash", "magnifyingglass", "checkmark",
              "arrow.up.right.square", "doc.on.doc", "xmark.octagon", "shippingbox.and.arrow.backward"})
            QVERIFY2(!symbolImage(name).pixmap(16, 16).isNull(), name);
        QVERIFY(symbolImage("no.such.symbol").isNull());
    }

    // A symbol is drawn at the size and pixel ratio asked for, as a shape: some of it covered, some
    // clear, the same shape at twice the pixels.
    void aSymbolIsDrawnAsAShapeAtEveryScale_data() {
        QTest::addColumn<qreal>("ratio");
        QTest::newRow("1×") << 1.0;
        QTest::newRow("2×") << 2.0;
        QTest::newRow("1.5×") << 1.5;
    }
    void aSymbolIsDrawnAsAShapeAtEveryScale() {
        QFETCH(qreal, ratio);
        const QIcon globe = symbolImage("globe");
        QVERIFY(globe.isMask());
        const QPixmap pixmap = globe.pixmap(QSize(20, 20), ratio);
        // At ratio 1.5 the 20 logical pixels become 30 real ones, and the pixmap must carry its
        // ratio so that the logical size is 20 again.
        QCOMPARE(pixmap.size(), QSize(qRound(20 * ratio), qRound(20 * ratio)));
        QCOMPARE(pixmap.deviceIndependentSize(), QSizeF(20, 20));
        const QImage image = pixmap.toImage();
        int covered = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                covered += qAlpha(image.pixel(x, y)) > 128;
        const int all = image.width() * image.height();
        // At ratio 1 there are 400 pixels, of which 21 to 199 must be covered. The lower bound
        // catches an empty image, the upper one a filled square.
        QVERIFY2(covered > all / 20 && covered < all / 2,
                 qPrintable(QString("%1 of %2").arg(covered).arg(all)));
    }
};

// Creates the GUI application object that has to exist before any QPixmap is made.
QTEST_MAIN(TestProcessPresentation)
#include "tst_processpresentation.moc"
