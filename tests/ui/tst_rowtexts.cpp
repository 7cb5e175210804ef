/*
 * Checks the texts and decisions behind a port row, and the texts and images of the tray label, by
 * calling the functions directly without building a row. Most tests are tables: a slot ending in
 * _data fills the columns, and the slot of the same name runs once for each line. Small helpers
 * build listeners and presentations with fixed values, so the expected strings can be written out
 * in full. The tray tests read rendered pixels back and measure size, contrast and position
 * instead of comparing with stored pictures.
 */
#include "support/Containers.h"
#include "ui/RowTexts.h"
#include "ui/StatusBarLabel.h"

#include <QFontMetrics>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <cmath>

// Makes the two types known to Qt's meta-type system, which the test tables use to store and fetch
// column values. The macro has to stand outside any namespace.
Q_DECLARE_METATYPE(std::optional<DockerBinding>)
Q_DECLARE_METATYPE(RowSubtitle)

namespace {
// References to shared samples; a test that needs a variant copies the container first and changes
// the copy.
const DockerContainer& compose = composeRedis;
const DockerContainer& bare = bareMailpit;

// The parameters are in another order than the fields: directory comes first here, but executable
// comes first in the struct. The name "Display" is chosen to differ from the process name "node",
// so a text that takes the wrong one is noticed.
ProcessPresentation presentation(std::optional<QString> directory = {}, std::optional<QString> command = {},
                                 std::optional<QString> executable = {},
                                 std::optional<QDateTime> start = {}) {
    return {"Display", {}, std::move(executable), std::move(directory), std::move(command), std::move(start)};
}

// PID 4312, name node and port 3000 are fixed and return in the expected texts; the parameters are
// the parts that the tables vary.
ListeningPort port(QString user = "dev", QString bind = "127.0.0.1", IPVersions versions = IPVersion::v4) {
    return {4312, "node", std::move(user), 3000, std::move(bind), versions};
}
} // namespace

class TestRowTexts : public QObject {
    Q_OBJECT
private slots:
    void subtitle_data() {
        QTest::addColumn<ListeningPort>("listening");
        QTest::addColumn<std::optional<DockerBinding>>("docker");
        QTest::addColumn<std::optional<QString>>("directory");
        QTest::addColumn<RowSubtitle>("subtitle");
        const std::optional<DockerBinding> none;
        // For the user's own process the project folder says more than the user name, so the
        // folder is shown.
        QTest::newRow("own process in a project")
            << port() << none << std::optional<QString>("/home/dev/Projects/shop-web")
            << RowSubtitle{"shop-web", true};
        // The same folder, but a foreign owner comes before it.
        QTest::newRow("another user's process in a project")
            << port("root") << none << std::optional<QString>("/home/dev/Projects/shop-web")
            << RowSubtitle{"root", true};
        // The home directory itself does not count as a project, so the user name is what remains.
        QTest::newRow("no folder") << port() << none << std::optional<QString>("/home/dev")
                                   << RowSubtitle{"dev", true};
        QTest::newRow("daemon folder")
            << port("postgres") << none << std::optional<QString>("/var/lib/postgresql")
            << RowSubtitle{"postgres", true};
        // For a container the listener's user and folder give way to the compose project, or to
        // the container's id if it has none.
        QTest::newRow("compose container") << port() << std::optional(DockerBinding{compose, 6379})
                                           << std::optional<QString>() << RowSubtitle{"shop", false};
        QTest::newRow("bare container")
            << port() << std::optional(DockerBinding{bare, 8025}) << std::optional<QString>()
            << RowSubtitle{"container 3f9c2a7d41b0", false};
    }
    void subtitle() {
        QFETCH(ListeningPort, listening);
        QFETCH(std::optional<DockerBinding>, docker);
        QFETCH(std::optional<QString>, directory);
        QFETCH(RowSubtitle, subtitle);
        // User and home directory are passed in, so the result does not depend on the account that
        // runs the tests.
        QCOMPARE(rowSubtitle(listening, docker, presentation(directory), "dev", "/home/dev"), subtitle);
    }

    void tooltip_data() {
        QTest::addColumn<ListeningPort>("listening");
        QTest::addColumn<std::optional<DockerBinding>>("docker");
        QTest::addColumn<QString>("tooltip");
        const std::optional<DockerBinding> none;
        // The bind address "*" is put into words, and the two version flags are joined in one pair
        // of brackets.
        QTest::newRow("all interfaces, both versions")
            << port("dev", "*", IPVersion::v4 | IPVersion::v6) << none
            << "/usr/bin/node\nListening on all interfaces (IPv4 + IPv6)\nin /home/dev/app\n$ node "
               "server.js\ndev · PID 4312";
        QTest::newRow("IPv6 only")
            << port("dev", "::1", IPVersion::v6) << none
            << "/usr/bin/node\nListening on ::1 (IPv6)\nin /home/dev/app\n$ node server.js\ndev · PID 4312";
        // An empty set of flags must still give a readable line, so it falls back to IPv4.
        QTest::newRow("no version at all reads IPv4") << port("dev", "127.0.0.1", IPVersions()) << none
                                                      << "/usr/bin/node\nListening on 127.0.0.1 (IPv4)\nin "
                                                         "/home/dev/app\n$ node server.js\ndev · PID 4312";
        // The container line takes the place of folder and command, and the last line names the
        // process the port goes through in place of the user.
        QTest::newRow("container") << port("dev", "*") << std::optional(DockerBinding{compose, 6379})
                                   << "/usr/bin/node\nListening on all interfaces (IPv4)\nContainer "
                                      "shop-redis-1 (b24f9a61c3d8), port 6379\nvia node · PID 4312";
        // Names holding %1, %2 or %3 look like the place markers of QString::arg. If the values
        // went in by chained calls, a later call could fill a marker that came in with an earlier
        // value; for example, the "%1" in "n%1" would be replaced by whatever is inserted next.
        ListeningPort marked = port("dev%2");
        marked.processName = "n%1";
        DockerContainer named = compose;
        named.name = "c%3";
        QTest::newRow("markers in names stay text")
            << marked << std::optional(DockerBinding{named, 6379})
            << "/usr/bin/node\nListening on 127.0.0.1 (IPv4)\nContainer c%3 (b24f9a61c3d8), port 6379\nvia "
               "n%1 · PID "
               "4312";
        // The same check on the line that ends with the user, which container rows do not show.
        QTest::newRow("a marker in the user name") << port("dev%1") << std::optional<DockerBinding>()
                                                   << "/usr/bin/node\nListening on 127.0.0.1 (IPv4)\nin "
                                                      "/home/dev/app\n$ node server.js\ndev%1 · PID 4312";
    }
    void tooltip() {
        QFETCH(ListeningPort, listening);
        QFETCH(std::optional<DockerBinding>, docker);
        QFETCH(QString, tooltip);
        QCOMPARE(
            rowTooltip(listening, docker, presentation("/home/dev/app", "node server.js", "/usr/bin/node")),
            tooltip);
    }

    // A tooltip shows its text as written, wrapped where it is long, but an address never breaks:
    // laid out narrower than the line, "http://localhost:8000" stays on one line.
    void tooltipsKeepAddressesWhole() {
        const QString html = plainTooltip("No app opens http:// links. Click to copy http://x.io:80/?a&b=<2>");
        // U+2060 is the word joiner, an invisible character that forbids a line break at its
        // place. It is taken out before comparing, here and below, so that the test does not
        // depend on where the joiners are put. The ampersand and the angle brackets must arrive
        // escaped.
        QVERIFY(QString(html).remove(QChar(0x2060)).contains("copy http://x.io:80/?a&amp;b=&lt;2&gt;</p>"));
        QTextDocument document;
        document.setHtml(html);
        // Room for "Click to copy http://" on a line, which is where the layout would break the address.
        document.setTextWidth(QFontMetrics(document.defaultFont()).horizontalAdvance("Click to copy http://") + 2);
        (void)document.size(); // laid out
        const QTextBlock block = document.begin();
        const QString text = block.text();
        bool whole = false;
        for (int i = 0; i < block.layout()->lineCount(); ++i) {
            const QTextLine line = block.layout()->lineAt(i);
            if (text.mid(line.textStart(), line.textLength()).remove(QChar(0x2060)).contains("http://x.io:80"))
                whole = true;
        }
        // Without a wrap the address would be whole in any case and the check below would prove
        // nothing.
        QVERIFY(block.layout()->lineCount() > 1); // it did wrap
        QVERIFY(whole);
    }

    void tooltipFallbacksAndStartDate() {
        const QDateTime start(QDate(2026, 12, 16), QTime(7, 26)); // local time
        const QString text = rowTooltip(port(), std::nullopt, presentation({}, {}, {}, start));
        QCOMPARE(text.split('\n').first(), QString("node")); // the scanner's name without an executable
        // Name, listening address, user with PID, and start: folder and command are missing, and
        // they leave no empty lines.
        QCOMPARE(text.split('\n').size(), 4);
        // Both sides are formatted under the same default locale, so this comparison has to come
        // before the locale is changed.
        QVERIFY2(text.endsWith("Started " + startedText(start)), qPrintable(text));
        // The date format follows the default locale, which is fixed here to have a known text.
        // Just the start is compared, leaving open how the time ends. The system locale is put
        // back afterwards because the default is shared by the later tests.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        QVERIFY2(startedText(start).startsWith("Dec 16, 2026 7:26"), qPrintable(startedText(start)));
        QLocale::setDefault(QLocale::system());
    }

    // A listener whose process this user cannot see: no PID anywhere, and the tooltip says why.
    void otherUsersListener_data() {
        QTest::addColumn<std::optional<DockerBinding>>("docker");
        // Tells the two container cases apart: with a socket inode the port is held by the
        // engine's proxy, and with 0 no process listens and the kernel forwards.
        QTest::addColumn<qint64>("inode");
        QTest::addColumn<RowSubtitle>("subtitle");
        QTest::addColumn<QString>("lastLines");
        const std::optional<DockerBinding> none;
        // With no container to name, the tooltip gives the owner and the control group, the two
        // things known without seeing the process.
        QTest::newRow("a system service")
            << none << qint64(71) << RowSubtitle{"postgres", false}
            << "Opened by postgres; its process is visible only to an administrator\n"
               "cgroup /system.slice/postgresql@15-main.service";
        QTest::newRow("a rootful engine's proxy")
            << std::optional(DockerBinding{compose, 6379}) << qint64(71) << RowSubtitle{"shop", false}
            << "Container shop-redis-1 (b24f9a61c3d8), port 6379\nvia the engine's proxy, opened by postgres";
        QTest::newRow("forwarded in the kernel")
            << std::optional(DockerBinding{compose, 6379}) << qint64(0) << RowSubtitle{"shop", false}
            << "Container shop-redis-1 (b24f9a61c3d8), port 6379\n"
               "Forwarded by the engine; no process listens on the port";
    }
    void otherUsersListener() {
        QFETCH(std::optional<DockerBinding>, docker);
        QFETCH(qint64, inode);
        QFETCH(RowSubtitle, subtitle);
        QFETCH(QString, lastLines);
        // PID 0 stands for a process that could not be seen; the texts have to leave it out rather
        // than print "PID 0".
        ListeningPort listener{0, "postgresql@15-main", "postgres", 5432, "*", IPVersion::v4};
        listener.socketInode = quint64(inode);
        listener.cgroup = "/system.slice/postgresql@15-main.service";
        const ProcessPresentation shown{"postgresql@15-main", {}, {}, {}, {}, {}};
        QCOMPARE(rowSubtitle(listener, docker, shown, "dev", "/home/dev"), subtitle);
        const QString tooltip = rowTooltip(listener, docker, shown);
        // The expected lines follow directly after the name and the listening address, so nothing
        // may be put between them.
        QVERIFY2(tooltip.startsWith("postgresql@15-main\nListening on all interfaces (IPv4)\n" + lastLines),
                 qPrintable(tooltip));
        QVERIFY(!tooltip.contains("PID"));
    }

    void hiddenMatches() {
        ListeningPort database{0, "postgresql@15-main", "postgres", 5432, "*", IPVersion::v4};
        ListeningPort ssh{0, "ssh", "root", 22, "*", IPVersion::v4};
        HiddenMatchTexts one = hiddenMatchTexts({database});
        QCOMPARE(one.title, QString("Port 5432 is held by another user's service"));
        QCOMPARE(one.description,
                 QString("postgresql@15-main, opened by postgres, shows when system ports are shown."));
        // A second listener on the same port: the number is given once, but the wording turns to
        // the plural because there are two entries.
        ListeningPort database6 = database;
        database6.bindAddress = "::1";
        QCOMPARE(hiddenMatchTexts({database, database6}).title,
                 QString("Port 5432 is held by other users' services"));
        // With different ports the title lists the numbers, and the description no longer names a
        // service.
        const HiddenMatchTexts two = hiddenMatchTexts({ssh, database});
        QCOMPARE(two.title, QString("Ports 22, 5432 are held by other users' services"));
        QCOMPARE(two.description, QString("They show when system ports are shown."));
    }

    void reachable_data() {
        QTest::addColumn<QString>("bind");
        QTest::addColumn<bool>("reachable");
        for (const char* local : {"127.0.0.1", "127.0.1.1", "localhost", "::1"})
            QTest::newRow(local) << local << false;
        // The wildcards count as reachable, and so does a link-local address such as fe80::1,
        // since other machines on the same link can use it.
        for (const char* open : {"*", "0.0.0.0", "::", "192.168.1.20", "fe80::1"})
            QTest::newRow(open) << open << true;
    }
    void reachable() {
        QFETCH(QString, bind);
        QFETCH(bool, reachable);
        QCOMPARE(reachableFromNetwork(bind), reachable);
    }

    void openHelp() {
        // Without an address there is nothing to open or to copy, so the help is empty.
        QCOMPARE(openButtonHelp({ServiceKind::tcp, std::nullopt}, false), QString());
        QCOMPARE(openButtonHelp({ServiceKind::http, QUrl("http://localhost:3000")}, true),
                 QString("Open http://localhost:3000"));
        // With false as the second argument the text offers copying and names the scheme that no
        // application opens.
        QCOMPARE(openButtonHelp({ServiceKind::redis, QUrl("redis://localhost:6379")}, false),
                 QString("No app opens redis:// links. Click to copy redis://localhost:6379"));
    }

    void containerActions() {
        QCOMPARE(rowContainerAction(compose), DockerAction::downService("shop", "redis"));
        QCOMPARE(containerVerb(rowContainerAction(compose)), QString("Down"));
        QCOMPARE(rowContainerAction(bare), DockerAction::stopContainer(bare.id, "mailpit"));
        QCOMPARE(containerVerb(rowContainerAction(bare)), QString("Stop"));
        // A project name alone does not turn Stop into Down; the compose sample, which gets Down,
        // has a service as well.
        DockerContainer projectOnly = bare;
        projectOnly.project = "shop";
        QCOMPARE(containerVerb(rowContainerAction(projectOnly)), QString("Stop"));
    }

    void accessibilityText() {
        QCOMPARE(StatusBarLabel::statusAccessibilityText(0), QString("Tidewell, 0 listening ports"));
        // One is the singular case; zero takes the plural like two.
        QCOMPARE(StatusBarLabel::statusAccessibilityText(1), QString("Tidewell, 1 listening port"));
        QCOMPARE(StatusBarLabel::statusAccessibilityText(2), QString("Tidewell, 2 listening ports"));
    }

    void trayCountText_data() {
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("text");
        QTest::newRow("none") << 0 << "0";
        QTest::newRow("one digit") << 7 << "7";
        QTest::newRow("two digits") << 99 << "99";
        // 100 is the first count that is capped; 99 above it is the last one shown in full.
        QTest::newRow("capped") << 100 << "99+";
        QTest::newRow("far over") << 4321 << "99+";
    }
    void trayCountText() {
        QFETCH(int, count);
        QFETCH(QString, text);
        QCOMPARE(StatusBarLabel::countText(count), text);
    }

    // The digits are the light pixels on the badge; their height is what the eye has to read. Hosts
    // draw whichever size they pick at the size of their slot (waybar the largest at 16 px), so every
    // size offered is measured as drawn into a 16 and a 20 px slot too.
    void trayDigitsReadAtTraySizes_data() {
        QTest::addColumn<int>("side");
        QTest::addColumn<int>("slot");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("minimumHeight");
        // Here side and slot are equal, so the image is measured as drawn, without scaling.
        QTest::newRow("16 px, 12") << 16 << 16 << 12 << 9;
        QTest::newRow("22 px, 12") << 22 << 22 << 12 << 13;
        QTest::newRow("22 px, 7") << 22 << 22 << 7 << 13;
        QTest::newRow("22 px, 99+") << 22 << 22 << 150 << 12;
        QTest::newRow("24 px, 48") << 24 << 24 << 48 << 14;
        QTest::newRow("32 px, 12") << 32 << 32 << 12 << 19;
        // Each offered size is scaled to both slots with one, two and three characters, 150 being
        // shown as "99+". The least height is half the slot plus 2: 10 rows of 16, or 12 rows of
        // 20.
        for (const int side : StatusBarLabel::traySizes)
            for (const int slot : {16, 20})
                for (const int count : {7, 12, 150})
                    QTest::addRow("%d px drawn at %d px, %d", side, slot, count)
                        << side << slot << count << slot / 2 + 2;
    }
    void trayDigitsReadAtTraySizes() {
        QFETCH(int, side);
        QFETCH(int, slot);
        QFETCH(int, count);
        QFETCH(int, minimumHeight);
        QImage image = StatusBarLabel::trayImage(side, count);
        QCOMPARE(image.size(), QSize(side, side));
        image = image.scaled(slot, slot, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        // The bounds start crossed over, so if no light pixel is found the height comes out
        // negative (-1 - 16 + 1 = -16 for a slot of 16) and the test fails.
        int top = slot, bottom = -1, inkTop = slot, inkBottom = -1;
        for (int y = 0; y < slot; ++y)
            for (int x = 0; x < slot; ++x) {
                const QColor c = image.pixelColor(x, y);
                // Two extents are taken in one pass: ink is whatever is more than half opaque,
                // while digits must also be light, judged by the red channel. For a slot of 16 the
                // ink has to span at least 15 rows, as 0.9 of it is 14.4.
                if (c.alpha() > 128) inkTop = std::min(inkTop, y), inkBottom = std::max(inkBottom, y);
                if (c.alpha() > 200 && c.red() > 0xb0) top = std::min(top, y), bottom = std::max(bottom, y);
            }
        QVERIFY2(bottom - top + 1 >= minimumHeight,
                 qPrintable(QString("digits %1 px").arg(bottom - top + 1)));
        // The drawing fills its square instead of sitting in a corner of it.
        QVERIFY(inkBottom - inkTop + 1 >= slot * 0.9);
    }

    // The icon reads on any bar: most of what it draws stands out from black and from white alike, and
    // it fills and centres its square at every size.
    void trayIconReadsOnDarkAndLightBars_data() {
        QTest::addColumn<int>("side");
        for (const int side : StatusBarLabel::traySizes)
            QTest::newRow(qPrintable(QString("%1 px").arg(side))) << side;
    }
    void trayIconReadsOnDarkAndLightBars() {
        QFETCH(int, side);
        // Relative luminance of an sRGB colour: the channels are made linear first, then weighted,
        // with green counting most. It gives 0 for black and 1 for white.
        auto luminance = [](const QColor& c) {
            auto channel = [](qreal v) {
                return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
            };
            return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
        };
        // Two digits, no count yet, and a capped count: the badge differs in width or is absent,
        // and the icon has to pass with each.
        for (const std::optional<int> count :
             {std::optional<int>(12), std::optional<int>(), std::optional<int>(150)}) {
            const QImage image = StatusBarLabel::trayImage(side, count);
            int opaque = 0, contrasting = 0, top = side, bottom = -1, left = side, right = -1;
            for (int y = 0; y < side; ++y)
                for (int x = 0; x < side; ++x) {
                    const QColor c = image.pixelColor(x, y);
                    // Edge pixels that let the bar shine through have no fixed contrast, so they
                    // are left out.
                    if (c.alpha() < 250) continue;
                    ++opaque;
                    const qreal l = luminance(c);
                    // A contrast of 3 to 1 against white and against black at once, which holds
                    // for luminances from 0.10 to 0.30. Near-white digits fail the first half and
                    // near-black parts the second, so the share asked for below is 30 percent of
                    // the opaque pixels.
                    if ((1.05 / (l + 0.05)) >= 3 && ((l + 0.05) / 0.05) >= 3) ++contrasting;
                    top = std::min(top, y), bottom = std::max(bottom, y);
                    left = std::min(left, x), right = std::max(right, x);
                }
            QVERIFY(opaque > 0);
            QVERIFY2(contrasting >= opaque * 0.3,
                     qPrintable(QString("%1 of %2").arg(contrasting).arg(opaque)));
            QVERIFY(bottom - top + 1 >= side * 0.6);
            // For a centred drawing the first and last rows add up to side - 1: in 22 px, rows 2
            // to 19 give 21. Moving it by one pixel changes the sum by 2, which is still accepted.
            QVERIFY(std::abs((top + bottom) - (side - 1)) <= 2); // centred, to a pixel
            // Sideways, a drawing that covers the width but for one column passes too, as it has
            // no room to be centred any better.
            QVERIFY(std::abs((left + right) - (side - 1)) <= 2 || right - left + 1 >= side - 1);
        }
    }

    void trayIconHasEverySizeDrawnOncePerCount() {
        const QIcon icon = StatusBarLabel::trayIcon(12);
        QList<QSize> sizes;
        for (const int side : StatusBarLabel::traySizes)
            sizes << QSize(side, side);
        // The sizes must come in the order of traySizes, since the lists are compared element by
        // element.
        QCOMPARE(icon.availableSizes(), sizes);
        // Equal cache keys mean the same icon was handed out again instead of being drawn anew.
        // 120 and 4000 both read "99+", so they share one icon as well.
        QCOMPARE(StatusBarLabel::trayIcon(12).cacheKey(), icon.cacheKey());
        QCOMPARE(StatusBarLabel::trayIcon(120).cacheKey(), StatusBarLabel::trayIcon(4000).cacheKey());
        // Before the count is known: the mark alone, no badge.
        const QImage mark = StatusBarLabel::trayImage(22, std::nullopt);
        // Counts the fully opaque pixels, each comparison adding 0 or 1. Fewer than 242 of the 484
        // means that no filled badge covers the square.
        int badgePixels = 0;
        for (int y = 0; y < 22; ++y)
            for (int x = 0; x < 22; ++x)
                badgePixels += mark.pixelColor(x, y).alpha() == 255;
        QVERIFY(badgePixels < 22 * 22 / 2);
    }
};

// Text layout, fonts and icons need a GUI application object, which this main creates before the
// tests run.
QTEST_MAIN(TestRowTexts)
#include "tst_rowtexts.moc"
