/*
 * Checks how the program deals with the user's desktop: whether an address can be opened, what
 * happens when it is opened, and how starting at login is switched on and off. The tests work on
 * real files and environment variables instead of mocks. A helper struct points the XDG variables
 * into a temporary directory, and each test then writes the desktop entries and association lists
 * it needs before asking. Order matters, because the variables belong to the whole process: the
 * private desktop must exist before anything is written or looked up. Results that arrive through
 * a callback or another process are polled with a time limit.
 */
#include "platform/DesktopEntries.h"
#include "platform/DesktopServices.h"
#include "platform/LoginItem.h"
#include "support/Script.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {
// Creates the missing parent folders, then replaces the whole file. The file is closed when the
// function returns, so a lookup right after the call sees the full contents. A failed QVERIFY
// marks the test as failed but leaves only this helper; the calling test goes on.
void writeFile(const QString& path, const QByteArray& contents) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(contents);
}

// A desktop of its own: every XDG folder in a temporary directory, no browser fallback, xdg-open with no
// desktop environment to hand over to.
struct PrivateDesktop {
    // Must stay the first member: the initializers of the two paths below use it, and members are
    // initialised in the order they are declared. Its destructor deletes the whole desktop at the
    // end of the test.
    QTemporaryDir root;
    QString data = root.filePath("data"), config = root.filePath("config");

    PrivateDesktop() {
        qputenv("HOME", root.path().toUtf8());
        qputenv("XDG_DATA_HOME", (data + "/home").toUtf8());
        qputenv("XDG_DATA_DIRS", (data + "/system").toUtf8());
        qputenv("XDG_CONFIG_HOME", (config + "/home").toUtf8());
        qputenv("XDG_CONFIG_DIRS", (config + "/system").toUtf8());
        for (const char* variable : {"BROWSER", "XDG_CURRENT_DESKTOP", "DESKTOP_SESSION", "KDE_FULL_SESSION",
                                     "GNOME_DESKTOP_SESSION_ID", "WAYLAND_DISPLAY"})
            qunsetenv(variable);
        // xdg-open consults the scheme handlers only for a graphical session; none needs to answer here.
        qputenv("DISPLAY", ":4242");
    }
    // An application that opens `mimeType`, recording each address it is given in `opened`.
    QString handler(const QString& folder, const QString& id, const QString& mimeType) {
        // The script appends instead of overwriting, so an address delivered twice leaves two
        // lines and no longer equals the single expected one.
        const QString script =
            writeScript(root.filePath(id + ".sh"), "echo \"$1\" >> " + root.filePath("opened").toUtf8());
        writeFile(folder + "/applications/" + id,
                  "[Desktop Entry]\nType=Application\nName=Handler\nExec=" + script.toUtf8() +
                      " %u\nMimeType=" + mimeType.toUtf8() + ";\n");
        return id;
    }
    // Empty until a handler has run, because a missing file counts as nothing opened; that makes
    // it fit for polling. Trimming takes off the newline that echo adds.
    QByteArray opened() const {
        QFile file(root.filePath("opened"));
        return file.open(QIODevice::ReadOnly) ? file.readAll().trimmed() : QByteArray();
    }
};
} // namespace

class TestDesktopServices : public QObject {
    Q_OBJECT
private slots:
    // Whether the desktop can open an address comes from its applications and association lists.
    void canOpenURL_data() {
        // The words in this column are matched by canOpenURL() below to decide which files to
        // write; a row with new words also needs a branch there, or it runs on an empty desktop.
        QTest::addColumn<QString>("setUp");
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("canOpen");
        QTest::newRow("nothing installed, web") << ""
                                                << "http://localhost:8080" << false;
        QTest::newRow("nothing installed, redis") << ""
                                                  << "redis://localhost:6379" << false;
        // QUrl reads "localhost" as the scheme and "6379" as the path here, so the declared redis
        // handler does not match.
        QTest::newRow("no scheme") << "declares"
                                   << "localhost:6379" << false;
        QTest::newRow("an application declares it") << "declares"
                                                    << "redis://localhost:6379" << true;
        QTest::newRow("declared in the user's folder") << "user declares"
                                                       << "redis://localhost" << true;
        QTest::newRow("declared, other scheme") << "declares"
                                                << "http://localhost:8080" << false;
        QTest::newRow("declared, then removed") << "declares, removed"
                                                << "redis://localhost" << false;
        // The viewer itself declares only text/plain, so a positive answer can come only from the
        // list.
        QTest::newRow("given by the association list") << "associated"
                                                       << "redis://localhost" << true;
        QTest::newRow("associated with no such application") << "dangling"
                                                             << "redis://localhost" << false;
        // QUrl lowers the scheme of the address to "redis"; what remains in capitals is the
        // MimeType in the desktop entry.
        QTest::newRow("declared in capitals") << "declares in capitals"
                                              << "REDIS://localhost" << true;
        QTest::newRow("associated in capitals") << "associated in capitals"
                                                << "redis://localhost" << true;
        QTest::newRow("BROWSER, web") << "browser"
                                      << "https://localhost:8443" << true;
        // BROWSER stands in for a missing web handler only, so it must not make a redis address
        // openable.
        QTest::newRow("BROWSER, redis") << "browser"
                                        << "redis://localhost" << false;
    }
    void canOpenURL() {
        QFETCH(QString, setUp);
        QFETCH(QString, url);
        QFETCH(bool, canOpen);
        PrivateDesktop desktop;
        const QString redis = "x-scheme-handler/redis";
        if (setUp == u"declares" || setUp == u"declares, removed")
            desktop.handler(desktop.data + "/system", "redis-cli.desktop", redis);
        if (setUp == u"declares in capitals")
            desktop.handler(desktop.data + "/system", "redis-cli.desktop", "x-scheme-handler/Redis");
        if (setUp == u"associated in capitals") {
            desktop.handler(desktop.data + "/system", "viewer.desktop", "text/plain");
            writeFile(desktop.config + "/system/mimeapps.list",
                      "[Default Applications]\nX-Scheme-Handler/REDIS=viewer.desktop\n");
        }
        if (setUp == u"user declares") desktop.handler(desktop.data + "/home", "redis-cli.desktop", redis);
        // Only "declares, removed" ends this way, and the branch above has already installed its
        // handler. The user's list has to win over the MimeType line in the system folder.
        if (setUp.endsWith("removed"))
            writeFile(desktop.config + "/home/mimeapps.list",
                      "[Removed Associations]\nx-scheme-handler/redis=redis-cli.desktop;\n");
        if (setUp == u"associated") {
            desktop.handler(desktop.data + "/system", "viewer.desktop", "text/plain");
            writeFile(desktop.config + "/system/mimeapps.list",
                      "[Default Applications]\nx-scheme-handler/redis=viewer.desktop\n");
        }
        if (setUp == u"dangling")
            writeFile(desktop.config + "/home/mimeapps.list",
                      "[Added Associations]\nx-scheme-handler/redis=gone.desktop;\n");
        // Does not leak into later rows: each new PrivateDesktop unsets BROWSER again.
        if (setUp == u"browser") qputenv("BROWSER", "w3m");
        QCOMPARE(DesktopServices::canOpenURL(QUrl(url), DesktopEntries()), canOpen);
    }

    // The autostart entry's Exec for the program's path, as the desktop entry spec has it quoted.
    // An application installed while the program runs is offered without a restart.
    void anApplicationInstalledLaterIsOffered() {
        PrivateDesktop desktop;
        // Establishes that the answer is no on this fresh desktop; without it, the yes below could
        // not be credited to the newly installed handler.
        QTRY_VERIFY_WITH_TIMEOUT(!DesktopServices::canOpenURL(QUrl("redis://localhost")), 5000);
        desktop.handler(desktop.data + "/system", "redis-cli.desktop", "x-scheme-handler/redis");
        QTRY_VERIFY_WITH_TIMEOUT(DesktopServices::canOpenURL(QUrl("redis://localhost")), 5000);
    }

    // Two layers of escaping add up. Quoting the argument turns " into \" and the file's own
    // string escaping then doubles the backslash, giving \\" in the entry. A single backslash
    // becomes two and then four. A percent sign is doubled because it would otherwise start a
    // field code such as %u.
    void autostartExec_data() {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("exec"); // as written in the file; empty: cannot be written
        QTest::newRow("plain") << "/usr/bin/tidewell"
                               << "\"/usr/bin/tidewell\"";
        QTest::newRow("space") << "/home/a b/tidewell"
                               << "\"/home/a b/tidewell\"";
        QTest::newRow("double quote") << "/tmp/\"q\"/t"
                                      << "\"/tmp/\\\\\"q\\\\\"/t\"";
        QTest::newRow("dollar and backtick") << "/tmp/$HOME/`x`"
                                             << "\"/tmp/\\\\$HOME/\\\\`x\\\\`\"";
        QTest::newRow("backslash") << "/tmp/back\\slash"
                                   << "\"/tmp/back\\\\\\\\slash\"";
        QTest::newRow("percent") << "/tmp/100%/t"
                                 << "\"/tmp/100%%/t\"";
        QTest::newRow("line break") << "/tmp/line\nbreak/t"
                                    << "";
    }
    void autostartExec() {
        QFETCH(QString, program);
        QFETCH(QString, exec);
        // A path that cannot be written gives no value, which is turned into an empty string here
        // to match the empty column.
        QCOMPARE(LoginItem::execValue(program).value_or(QString()), exec);
    }

    // Statuses 3 and 4 have wording of their own; the row for 1 expects a message that carries the
    // number itself.
    void xdgOpenStatuses_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");
        QTest::newRow("no method") << 3 << "No application could open redis://x";
        QTest::newRow("action failed") << 4 << "The application for redis://x failed to open it";
        QTest::newRow("syntax") << 1 << "xdg-open failed with status 1 opening redis://x";
    }
    void xdgOpenStatuses() {
        QFETCH(int, status);
        QFETCH(QString, message);
        QCOMPARE(DesktopServices::xdgOpenFailure(status, "redis://x"), message);
    }

    // The real xdg-open: without a handler the failure comes back in words; with one the address arrives.
    void openURLThroughXdgOpen() {
        if (QStandardPaths::findExecutable("xdg-open").isEmpty())
            QSKIP("xdg-open (xdg-utils) is not installed");
        PrivateDesktop desktop;
        const QUrl url("tidewell-test://localhost:4000/a");
        std::optional<QString> failure;
        // The outcome comes later through the callback, which writes to a local variable by
        // reference; the wait below runs the event loop until it has been called.
        DesktopServices::openURL(url, [&](QString message) { failure = message; });
        QTRY_VERIFY_WITH_TIMEOUT(failure.has_value(), 10000);
        QCOMPARE(*failure, QString("No application could open tidewell-test://localhost:4000/a"));

        desktop.handler(desktop.data + "/home", "tester.desktop", "x-scheme-handler/tidewell-test");
        writeFile(desktop.config + "/home/mimeapps.list",
                  "[Default Applications]\nx-scheme-handler/tidewell-test=tester.desktop\n");
        // Checks the setup apart from xdg-open, so a wrong desktop entry fails here and not as a
        // time-out further down.
        QVERIFY(DesktopServices::canOpenURL(url, DesktopEntries()));
        // Still holds the message of the first attempt, which would fail the last comparison.
        failure.reset();
        DesktopServices::openURL(url, [&](QString message) { failure = message; });
        QTRY_COMPARE_WITH_TIMEOUT(desktop.opened(), QByteArray("tidewell-test://localhost:4000/a"), 10000);
        // The script records the address before xdg-open has necessarily exited, so a late failure
        // gets time to be reported.
        QTest::qWait(300);
        QCOMPARE(failure, std::nullopt);
    }

    // The toggle asks, and what the autostart folder then says is the answer: a refused request (the
    // folder cannot be made: a file stands in its way) reads as off, and so does an entry that starts
    // another copy of the program.
    void launchAtLoginFollowsTheAutostartFolder() {
        QTemporaryDir config;
        const QByteArray saved = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
        QVERIFY(LoginItem::request(true));
        QVERIFY(QFile::exists(LoginItem::autostartPath()));
        // The return value is the state afterwards, not success: false here means that the entry
        // is gone, as asked.
        QVERIFY(!LoginItem::request(false));
        QVERIFY(!QFile::exists(LoginItem::autostartPath()));

        // The entry names this program twice: what a desktop runs, and what must exist for it to run.
        QVERIFY(LoginItem::request(true));
        QFile entry(LoginItem::autostartPath());
        QVERIFY(entry.open(QIODevice::ReadOnly));
        const QByteArrayList lines = entry.readAll().split('\n');
        const QString program = QCoreApplication::applicationFilePath();
        QVERIFY(lines.contains("TryExec=" + program.toUtf8()));
        QVERIFY(lines.contains("Exec=" + LoginItem::execValue(program)->toUtf8()));
        // The same QFile is opened again after the rewrite, and opening one that is already open
        // fails.
        entry.close();

        // An entry that starts another copy is not this program's: unticked, and ticking rewrites it.
        writeFile(LoginItem::autostartPath(), "[Desktop Entry]\nType=Application\nName=Tidewell\n"
                                              "TryExec=/gone/tidewell\nExec=\"/gone/tidewell\"\n");
        QVERIFY(!LoginItem::isEnabled());
        QVERIFY(LoginItem::request(true));
        QVERIFY(LoginItem::isEnabled());
        QVERIFY(entry.open(QIODevice::ReadOnly));
        // The old path must be gone altogether: the entry is replaced, not added to.
        QVERIFY(!entry.readAll().contains("/gone/"));
        QVERIFY(!LoginItem::request(false));

        // A plain file now takes the place of the config folder, so no autostart folder can be
        // created beneath it. This relies on the variable being read again at each request.
        QFile blocker(config.filePath("blocked"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        qputenv("XDG_CONFIG_HOME", config.filePath("blocked").toUtf8());
        QVERIFY(!LoginItem::request(true));
        qputenv("XDG_CONFIG_HOME", saved);
    }
};

// Creates the application object before any test runs, so the polling waits have an event loop and
// applicationFilePath() has an answer.
QTEST_MAIN(TestDesktopServices)
#include "tst_desktopservices.moc"
