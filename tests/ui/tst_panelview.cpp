/*
 * Drives a whole panel over a monitor fed by fakes and checks what the user would see and do:
 * sizes, rows, keys, clicks, menu and messages. A test sets what the fake scanner, the outside
 * world or the container side will answer, runs a pass to its end with QCoro::waitFor on scan(),
 * then reads the rows, the badge, the list's height or the menu. Checks on things that settle
 * later, such as transitions, layouts and delayed rescans, poll with the QTRY macros. The
 * application's font and translator are shared by the whole run, so a test that changes one puts
 * it back after its panel is gone.
 */
#include "PanelFixture.h"
#include "platform/SymbolImages.h"
#include "support/Containers.h"
#include "support/FakeDesktop.h"
#include "ui/AboutDialog.h"
#include "ui/CountBadge.h"
#include "ui/PanelView.h"
#include "ui/RefreshButton.h"
#include "ui/SettingsMenu.h"
#include "ui/Theme.h"

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTranslator>

namespace {
// Serves both as a scanner's answer and as the expected row in heldPortOffersSystemPorts, so each
// call has to build an equal port.
ListeningPort otherDatabase() {
    return otherUserPort(71, 5432, "postgresql@15-main", "postgres",
                         "/system.slice/postgresql@15-main.service");
}

// Finds the button by its English text, so it works only while no translator is installed. The
// button must exist in every state, hidden or not: panelStates asks for it in each of its cases
// and then checks its visibility. qFatal ends the run, which is why no return follows it.
QPushButton* showSystemPortsButton(const PanelView& panel) {
    for (QPushButton* button : panel.findChildren<QPushButton*>())
        if (button->text() == u"Show System Ports") return button;
    qFatal("the panel has no Show System Ports button");
}

// A separator has no text of its own to compare, so it is written as a dash; one expected list can
// then check the items, their order and where the separators stand.
QStringList menuTitles(QMenu* menu) {
    QStringList titles;
    for (QAction* action : menu->actions())
        titles << (action->isSeparator() ? "—" : action->text());
    return titles;
}
} // namespace

class TestPanelView : public QObject {
    Q_OBJECT
private slots:
    // A desktop set to a large general font (20 pt) grows the panel's texts and its width with them:
    // the search field's hint, the count, every port number, chip and the confirm button show whole.
    // Every part of the panel and its rows whole: names shorten by design, nothing else is cut.
    static void verifyNothingClipped(PanelFixture& p) {
        // Taking a parameter keeps Qt Test from running this slot as a test of its own; the font
        // and language tests call it once their panel is laid out.
        QLineEdit* search = p.search();
        QVERIFY(search->width() > search->fontMetrics().horizontalAdvance(search->placeholderText()));
        // A widget counts as whole when it has at least its size hint in both directions. The hint
        // follows the font and the text, so the same check holds for any font size or language.
        auto whole = [](QWidget* w) {
            return w->width() >= w->sizeHint().width() && w->height() >= w->sizeHint().height();
        };
        QVERIFY(whole(p.panel->countBadge()));
        for (const QString& id : p.panel->rowIDs()) {
            PortRowView* row = p.panel->row(id);
            QVERIFY(row->geometry().right() < p.panel->width());
            for (QWidget* part : row->findChildren<QWidget*>()) {
                // Names shorten by design; the kill control's holder is as wide as the page it shows.
                if (!part->isVisibleTo(row) || part->inherits("ElidedLabel") ||
                    part->inherits("QStackedWidget"))
                    continue;
                QVERIFY2(whole(part), qPrintable(QString("%1 %2 < %3")
                                                     .arg(part->metaObject()->className())
                                                     .arg(part->width())
                                                     .arg(part->sizeHint().width())));
                // A part may sit several widgets deep, so its corner is mapped into the row's
                // coordinates before it is compared. This catches a part that has its full size
                // but was pushed over the row's edge.
                QVERIFY(row->rect().contains(QRect(part->mapTo(row, QPoint()), part->size())));
            }
            // The confirm button can only be measured once the row is armed, so this comes after
            // the other parts were checked in the idle state. The layout takes the new button in
            // later, hence the polling below.
            row->armConfirmation();
            QPushButton* confirm = row->findChild<QPushButton*>();
            QTRY_VERIFY2(whole(confirm), qPrintable(QString("%1x%2 < %3x%4")
                                                        .arg(confirm->width())
                                                        .arg(confirm->height())
                                                        .arg(confirm->sizeHint().width())
                                                        .arg(confirm->sizeHint().height())));
            // The button draws its own text: all of it inside, with room on both sides.
            const QSize text = confirm->fontMetrics().size(Qt::TextShowMnemonic, confirm->text());
            // More than 8 pixels beyond the text's width leaves over 4 on each side of a centred
            // text. The size hint alone would not show this if the hint itself were too small for
            // what the button draws.
            QVERIFY(confirm->width() > text.width() + 8 && confirm->height() >= text.height());
        }
    }

    void aLargeDesktopFontClipsNothing_data() {
        QTest::addColumn<qreal>("points");
        QTest::newRow("the usual 10 pt") << 10.0;
        QTest::newRow("20 pt") << 20.0;
    }
    void aLargeDesktopFontClipsNothing() {
        QFETCH(qreal, points);
        const QFont before = QApplication::font();
        QFont large = before;
        large.setPointSizeF(points);
        // The font is set before the panel is built and put back only after the inner block has
        // destroyed the panel and the About window, so both live their whole life under one font.
        QApplication::setFont(large);
        {
            PanelFixture p(numbered(2));
            // 7000 is the port of the first row, so the next pass finds HTTP there and gives that
            // row a different chip to fit.
            p.outside.httpPorts = {7000};
            QCoro::waitFor(p.m->scan());
            QTest::qWait(50); // the chip that became "HTTP" laid out
            // Widths are designed for 11 points and only ever grow: at 20 points the panel is 440
            // * 20 / 11 = 800 wide, while at 10 points it stays at 440 instead of shrinking to
            // 400.
            QCOMPARE(p.panel->width(), points > 11 ? qRound(440 * points / 11) : 440);
            verifyNothingClipped(p);
            // The About window grows with the panel, so its lines wrap as they do at the usual size.
            AboutDialog about;
            // The same rule from a base of 320: at 20 points 320 * 20 / 11 is 581.8, rounded to
            // 582.
            QCOMPARE(about.width(), points > 11 ? qRound(320 * points / 11) : 320);
        }
        QApplication::setFont(before);
    }

    // Texts longer than English's: the shipped languages, and a made-up one 40 % longer than each
    // English text, which stands for a translation yet to come.
    void longerTextsClipNothing_data() {
        // An empty language selects the made-up translator; any other value names a shipped .qm
        // file.
        QTest::addColumn<QString>("language");
        QTest::newRow("German") << "de";
        QTest::newRow("French") << "fr";
        QTest::newRow("40 % longer") << "";
    }
    void longerTextsClipNothing() {
        QFETCH(QString, language);
        // Each text, then a run of wide letters: four tenths of its length, at least one.
        struct Longer : QTranslator {
            // Context, disambiguation and plural number are ignored, so the same source always
            // gives the same text. "Scanning…" has 9 characters and 9 * 4 / 10 = 3, so it gains a
            // space and three letters; a text of two would gain 2 * 4 / 10 = 0, which the minimum
            // raises to one.
            QString translate(const char*, const char* source, const char*, int) const override {
                const QString text = QString::fromUtf8(source);
                return text + u' ' + QString(std::max<qsizetype>(1, text.size() * 4 / 10), QChar(0x00C9));
            }
            // No file is loaded into this translator, so the base class would report it as empty
            // although it has a text for every source.
            bool isEmpty() const override { return false; }
        };
        QTranslator shipped;
        Longer longer;
        QTranslator* translator = &longer;
        if (!language.isEmpty()) {
            // A language file that is not among the resources fails here, before anything is
            // installed, instead of letting the English texts pass as translated ones.
            QVERIFY(shipped.load(":/i18n/tidewell_" + language + ".qm"));
            translator = &shipped;
        }
        // Installed before the panel is built, so that texts set while it is constructed are
        // translated too. It is removed only after the block below has destroyed the panel, and
        // both translators are declared outside that block so that they outlive it.
        QCoreApplication::installTranslator(translator);
        {
            PanelFixture p(numbered(2));
            p.outside.httpPorts = {7000};
            QCoro::waitFor(p.m->scan());
            QTest::qWait(50);
            verifyNothingClipped(p);
        }
        QCoreApplication::removeTranslator(translator);
    }

    // Kinds are tinted with a light and a dark variant of each named colour.
    void namedColoursHaveTwoAppearances() {
        QVERIFY(Theme::namedColor(NamedColor::blue, false) != Theme::namedColor(NamedColor::blue, true));
    }

    // A symbol tinted once is drawn again from what was kept: each colour, size and pixel ratio is
    // its own picture, whichever was asked for first.
    void aTintedSymbolIsItsColourAtItsSize() {
        const QIcon globe = symbolImage("globe");
        struct Case {
            QColor color;
            int side;
            qreal ratio;
        };
        // The last two cases repeat the first two after another ratio and another size were drawn
        // in between. A kept picture looked up without its colour, size or ratio would come back
        // wrong in one of the six.
        for (const Case& c : {Case{Qt::red, 20, 1}, Case{Qt::blue, 20, 1}, Case{Qt::red, 20, 2},
                              Case{Qt::red, 16, 1}, Case{Qt::red, 20, 1}, Case{Qt::blue, 20, 1}}) {
            const QPixmap pixmap = Theme::tinted(globe, QSize(c.side, c.side), c.color, c.ratio);
            // QPixmap::size() counts device pixels: a side of 20 at ratio 2 has to give 40 by 40,
            // not 20 by 20.
            QCOMPARE(pixmap.size(), QSize(qRound(c.side * c.ratio), qRound(c.side * c.ratio)));
            const QImage image = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
            int opaque = 0;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x) {
                    const QRgb pixel = image.pixel(x, y);
                    // Smoothed edges are partly transparent and may be rounded to a slightly
                    // different colour, so only fully opaque pixels are compared.
                    if (qAlpha(pixel) < 255) continue;
                    ++opaque;
                    QCOMPARE(QColor(pixel), c.color);
                }
            // Without this an empty picture would pass, since the loop would have found no pixel
            // to compare.
            QVERIFY(opaque > 0);
        }
    }

    // Qt Test calls this slot by its name before the first test, wherever it stands in the class,
    // so the variable is set before any panel or settings store is made. The folder is static
    // because it must outlive this function: a QTemporaryDir deletes its folder when it is
    // destroyed.
    void initTestCase() {
        static QTemporaryDir config;
        qputenv("XDG_CONFIG_HOME",
                config.path().toUtf8()); // the autostart folder and settings of this test only
    }

    // Four presses of Down on three rows select the first, second and third and then stay on the
    // third. With nothing selected, Up starts from the other end and selects the last row.
    void arrowsMoveTheSelectionWithoutWrapping() {
        PanelFixture p(numbered(3));
        const QStringList ids = p.panel->rowIDs();
        p.key(Qt::Key_Down);
        QCOMPARE(p.panel->selectedID(), std::optional(ids[0]));
        p.key(Qt::Key_Down);
        p.key(Qt::Key_Down);
        p.key(Qt::Key_Down);
        QCOMPARE(p.panel->selectedID(), std::optional(ids[2]));
        p.key(Qt::Key_Escape);
        QCOMPARE(p.panel->selectedID(), std::nullopt);
        p.key(Qt::Key_Up);
        QCOMPARE(p.panel->selectedID(), std::optional(ids[2]));
        QVERIFY(p.panel->row(ids[2])->data().isSelected);
    }

    void nextSelection_data() {
        // An empty string stands for no selection, and "x" for the id of a row that is no longer
        // in the list a, b, c; both have to start from the end that the direction comes from.
        QTest::addColumn<QString>("current");
        QTest::addColumn<int>("delta");
        QTest::addColumn<QString>("next");
        QTest::newRow("down from none") << "" << 1 << "a";
        QTest::newRow("up from none") << "" << -1 << "c";
        QTest::newRow("gone row, down") << "x" << 1 << "a";
        QTest::newRow("down") << "a" << 1 << "b";
        QTest::newRow("down at the end") << "c" << 1 << "c";
        QTest::newRow("up at the start") << "a" << -1 << "a";
    }
    void nextSelection() {
        QFETCH(QString, current);
        QFETCH(int, delta);
        QFETCH(QString, next);
        const auto cur = current.isEmpty() ? std::nullopt : std::optional(current);
        QCOMPARE(PanelView::nextSelectionID(cur, delta, {"a", "b", "c"}), std::optional(next));
        // With no rows there is nothing to select, whatever the current id or direction.
        QCOMPARE(PanelView::nextSelectionID(cur, delta, {}), std::nullopt);
    }

    void returnOpensTheSelectedRowOnly() {
        PanelFixture p({makePort(1, 3000)});
        // The field emits returnPressed only when the key gets to it. The count going to 1 and
        // then staying there shows that the panel leaves Return alone without a selection and
        // takes it with one.
        QSignalSpy returnPressed(p.search(), &QLineEdit::returnPressed);
        p.key(Qt::Key_Return);
        QCOMPARE(returnPressed.count(), 1); // no selection: the field has it
        QVERIFY(p.desktop.opened.isEmpty());
        p.key(Qt::Key_Down);
        p.key(Qt::Key_Return);
        QCOMPARE(returnPressed.count(), 1);
        QCOMPARE(p.desktop.opened, QList<QUrl>{QUrl("http://localhost:3000")});
    }

    // Each press undoes one thing and is kept from the field while there was something to undo:
    // first the selection, with the text left as it is, then the text. The spy is made after those
    // two, so it counts the third press alone.
    void escapeClearsSelectionThenSearchThenPassesOn() {
        PanelFixture p(numbered(2));
        QTest::keyClicks(p.search(), "svc");
        p.key(Qt::Key_Down);
        QVERIFY(p.panel->selectedID());
        QVERIFY(!p.reachesField(Qt::Key_Escape));
        QCOMPARE(p.panel->selectedID(), std::nullopt);
        QCOMPARE(p.m->searchText(), QString("svc"));
        QVERIFY(!p.reachesField(Qt::Key_Escape));
        QCOMPARE(p.m->searchText(), QString());
        QSignalSpy dismissed(p.panel.get(), &PanelView::dismissRequested);
        QVERIFY(p.reachesField(Qt::Key_Escape));
        QCOMPARE(dismissed.count(), 1); // nothing left to clear: the drop-down may close
    }

    void typingClearsTheSelection() {
        PanelFixture p(numbered(2));
        p.key(Qt::Key_Down);
        // Both rows have ports beginning with 7, so both still match. The selection goes because
        // of the typing, not because its row went away.
        QTest::keyClicks(p.search(), "7");
        QCOMPARE(p.panel->selectedID(), std::nullopt);
        p.key(Qt::Key_Return);
        QVERIFY(p.desktop.opened.isEmpty());
        // Return without a selection must act on no row, so the copied mark is checked on all of
        // them as well as the list of opened addresses.
        for (const QString& id : p.panel->rowIDs())
            QVERIFY(!p.panel->row(id)->justCopied());
    }

    void controlBackspaceTwiceKillsTheSelectedRow() {
        PanelFixture p({makePort(1, 4000)});
        QTest::keyClicks(p.search(), "40");
        p.key(Qt::Key_Backspace, Qt::ControlModifier); // no selection: the field deletes the word
        QCOMPARE(p.search()->text(), QString());
        const QString id = p.panel->rowIDs().first();
        QCOMPARE(p.panel->row(id)->killState().kind, KillState::Case::idle);

        p.key(Qt::Key_Down);
        QCOMPARE(*p.panel->selectedID(), id);
        // The first press only arms the row and leaves it waiting for confirmation. The second
        // press, which confirms, is played through in listHeightFollowsARowThatGrows.
        p.key(Qt::Key_Backspace, Qt::ControlModifier);
        QCOMPARE(p.panel->row(id)->killState().kind, KillState::Case::confirming);
        p.key(Qt::Key_Backspace); // without Ctrl: the field's own Backspace
        QCOMPARE(p.panel->row(id)->killState().kind, KillState::Case::confirming);
    }

    void controlCCopiesTheSelectedRowsAddress() {
        PanelFixture p({makePort(1, 5432, "postgres")});
        // The clipboard is shared with other tests and the desktop, so it is emptied first;
        // otherwise old text would fail the check that nothing was copied.
        QGuiApplication::clipboard()->clear();
        p.key(Qt::Key_C, Qt::ControlModifier);
        QVERIFY(QGuiApplication::clipboard()->text().isEmpty());
        p.key(Qt::Key_Down);
        p.key(Qt::Key_C, Qt::ControlModifier);
        // The address follows the service on the port: postgres on 5432 gives a postgresql address
        // rather than an http one.
        QCOMPARE(QGuiApplication::clipboard()->text(), QString("postgresql://localhost:5432"));
    }

    void selectionOfAVanishedRowIsCleared() {
        PanelFixture p(numbered(2));
        p.key(Qt::Key_Down);
        // mid(1) drops the first port, which is the row that Down has just selected.
        p.scanner.answers = {numbered(2).mid(1)};
        QCoro::waitFor(p.m->scan());
        QTRY_COMPARE(p.panel->selectedID(), std::nullopt);
    }

    // Ids are the process id and the port, so the rows go from 100:7000 and 101:7001 to 101:7001
    // and 102:7002. The panel's ids change at once while the leaving widget stays a child until it
    // has slid out, which gives two ids but three row widgets. Those checks follow each other
    // without waiting, because they hold only during the transition.
    void rowsComeAndGoWithATransition() {
        PanelFixture p(numbered(2));
        p.scanner.answers = {numbered(3).mid(1)}; // the first goes, a third comes
        QCoro::waitFor(p.m->scan());
        QTRY_COMPARE(p.panel->rowIDs().size(), 2);
        QVERIFY(!p.panel->row("100:7000"));
        QVERIFY(p.panel->row("102:7002"));
        // The leaving row slides out in its place before it is removed.
        QCOMPARE(p.panel->findChildren<PortRowView*>().size(), 3);
        QVERIFY(p.panel->row("102:7002")->graphicsEffect()); // arriving: still see-through
        QTRY_COMPARE(p.panel->findChildren<PortRowView*>().size(), 2);
        QTRY_VERIFY(!p.panel->row("102:7002")->graphicsEffect());
    }

    void countBadge() {
        QCOMPARE(PanelView::countBadgeText(3, 12, true), QString("3 of 12"));
        QCOMPARE(PanelView::countBadgeText(12, 12, false), QString("12"));
        PanelFixture p(numbered(3));
        QCOMPARE(p.panel->countBadge()->text(), QString("3"));
        QTest::keyClicks(p.search(), "7001");
        QCOMPARE(p.panel->countBadge()->text(), QString("1 of 3"));
        // Spaces alone do not count as a search for the badge, so it shows the plain total and not
        // "3 of 3".
        p.m->setSearchText("   ");
        QCOMPARE(p.panel->countBadge()->text(), QString("3"));
    }

    // What the body says in each state of the monitor; an empty list is news only after a pass succeeded.
    void panelStates_data() {
        QTest::addColumn<QStringList>("passes"); // "ports", "none" or "fail", one per pass
        QTest::addColumn<QString>("search");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("description");
        QTest::addColumn<bool>("badge");
        QTest::addColumn<bool>("errorLine");
        QTest::newRow("first pass pending")
            << QStringList{} << ""
            << "Scanning…"
            << "Looking for services listening on TCP ports." << false << false;
        QTest::newRow("pending, searching")
            << QStringList{} << "7001"
            << "Scanning…"
            << "Looking for services listening on TCP ports." << false << false;
        QTest::newRow("failed, no rows") << QStringList{"fail"} << ""
                                         << "Could not list ports"
                                         << "lsof failed: timed out" << false << false;
        QTest::newRow("failed, no rows, searching") << QStringList{"fail"} << "x"
                                                    << "Could not list ports"
                                                    << "lsof failed: timed out" << false << false;
        QTest::newRow("failed, rows stay") << QStringList{"ports", "fail"} << ""
                                           << ""
                                           << "" << true << true;
        QTest::newRow("failed, rows stay, no match")
            << QStringList{"ports", "fail"} << "nothing here"
            << "No matches"
            << "Try a different port or process name." << true << true;
        QTest::newRow("empty") << QStringList{"none"} << ""
                               << "No listening services"
                               << "Nothing is listening on a TCP port right now." << true << false;
        QTest::newRow("empty after a failure")
            << QStringList{"fail", "none"} << ""
            << "No listening services"
            << "Nothing is listening on a TCP port right now." << true << false;
        QTest::newRow("spaces find nothing") << QStringList{"none"} << "  "
                                             << "No matches"
                                             << "Try a different port or process name." << true << false;
        QTest::newRow("rows") << QStringList{"ports"} << ""
                              << ""
                              << "" << true << false;
        QTest::newRow("no matches") << QStringList{"ports"} << "nothing here"
                                    << "No matches"
                                    << "Try a different port or process name." << true << false;
        // Another user's listener, hidden while system ports are: its port is in use, not unmatched.
        QTest::newRow("held by another user")
            << QStringList{"others"} << "5432"
            << "Port 5432 is held by another user's service"
            << "postgresql@15-main, opened by postgres, shows when system ports are shown." << true << false;
        QTest::newRow("another user's, no match") << QStringList{"others"} << "6543"
                                                  << "No matches"
                                                  << "Try a different port or process name." << true << false;
    }
    // An empty title in a case means that the list takes the place of the message, so one column
    // decides both checks. The passes run before the panel is built, so the panel has to take its
    // state from the monitor as it finds it, not from signals it saw.
    void panelStates() {
        QFETCH(QStringList, passes);
        QFETCH(QString, search);
        QFETCH(QString, title);
        QFETCH(QString, description);
        QFETCH(bool, badge);
        QFETCH(bool, errorLine);
        MonitorFixture f;
        FakeScanner scanner;
        // The fake's own answers are removed so that the scanner gives just what the case lists,
        // one answer for each pass and in that order.
        scanner.answers.clear();
        for (const QString& pass : passes)
            scanner.answers.push_back(
                pass == u"fail"     ? PortMonitor::ScanPortsResult(std::unexpected(ScanError{"timed out"}))
                : pass == u"ports"  ? PortMonitor::ScanPortsResult(numbered(3))
                : pass == u"others" ? PortMonitor::ScanPortsResult(numbered(3) + Ports{otherDatabase()})
                                    : PortMonitor::ScanPortsResult(Ports{}));
        auto m = f.monitor(scanner);
        for (qsizetype i = 0; i < passes.size(); ++i)
            QCoro::waitFor(m->scan());
        m->setSearchText(search);
        FakeDesktop desktop;
        PanelView panel(*m, desktop.desktop());
        QCOMPARE(panel.emptyStateTitle(), title);
        QCOMPARE(panel.emptyStateDescription(), description);
        // The panel is never shown here, so isVisible() would be false throughout. isVisibleTo
        // asks whether the child would appear if the panel did.
        QCOMPARE(panel.list()->isVisibleTo(&panel), title.isEmpty());
        QCOMPARE(panel.countBadge()->isVisibleTo(&panel), badge);
        QCOMPARE(panel.errorLine()->isVisibleTo(&panel), errorLine);
        QCOMPARE(showSystemPortsButton(panel)->isVisibleTo(&panel), title.startsWith("Port 5432"));
    }

    // The offer to show system ports does what it says, and the listener is then a row of the search.
    void heldPortOffersSystemPorts() {
        // The search text stays as it was while system ports are switched on. The three ordinary
        // ports do not contain 5432, so the other user's port is the only row expected afterwards.
        MonitorFixture f;
        FakeScanner scanner;
        scanner.answers = {numbered(3) + Ports{otherDatabase()}};
        auto m = f.monitor(scanner);
        QCoro::waitFor(m->scan());
        m->setSearchText("5432");
        FakeDesktop desktop;
        PanelView panel(*m, desktop.desktop());
        panel.show();
        QPushButton* offer = showSystemPortsButton(panel);
        QVERIFY(offer->isVisibleTo(&panel));
        offer->click();
        QVERIFY(m->showSystemPorts());
        QTRY_COMPARE(m->filteredPorts(), Ports{otherDatabase()});
        QVERIFY(!offer->isVisibleTo(&panel));
        QVERIFY(panel.list()->isVisibleTo(&panel));
    }

    // A closed panel builds no rows for the passes it does not show, and opens on the latest one.
    void closedPanelCatchesUpAsItOpens() {
        PanelFixture p(numbered(2));
        p.panel->hide();
        p.scanner.answers = {numbered(3)};
        QCoro::waitFor(p.m->scan());
        // The monitor already has three ports, but the hidden panel keeps its two rows. After
        // show() the third row is checked without waiting: it has to be there as the panel opens.
        QCOMPARE(p.panel->rowIDs().size(), 2);
        p.panel->show();
        QCOMPARE(p.panel->rowIDs().size(), 3);
    }

    void listHeightFollowsTheRows() {
        PanelFixture three(numbered(3));
        int rows = 0;
        for (const QString& id : three.panel->rowIDs())
            rows += three.panel->row(id)->sizeHint().height();
        // The rows, two gaps of 2 points and 6 points of inset above and below.
        QCOMPARE(three.panel->list()->height(), rows + 2 * 2 + 2 * 6);
        PanelFixture twenty(numbered(20));
        // Twenty rows have nineteen gaps, so gaps and insets take 19 * 2 + 12 = 50. Rows averaging
        // more than 21.5 each therefore pass the limit, and the list stops at 480 and scrolls.
        QCOMPARE(twenty.panel->list()->height(), 480);
    }

    // A row that grows (here its failure line, after a kill it refuses) makes the list grow with it: no
    // scroll bar, no row cut off.
    void listHeightFollowsARowThatGrows() {
        PanelFixture p(numbered(3));
        const int before = p.panel->list()->height();
        p.key(Qt::Key_Down);
        // The first press arms the selected row and the second confirms, and the kill that follows
        // ends in the failed state.
        p.key(Qt::Key_Backspace, Qt::ControlModifier);
        p.key(Qt::Key_Backspace, Qt::ControlModifier);
        const PortRowView* grown = p.panel->row(p.panel->rowIDs().first());
        QTRY_COMPARE(grown->killState().kind, KillState::Case::failed);
        // Summed anew on each try, because the row's size hint changes when its failure line
        // appears.
        auto rows = [&] {
            int sum = 0;
            for (const QString& id : p.panel->rowIDs())
                sum += p.panel->row(id)->sizeHint().height();
            return sum;
        };
        // Measured while the line is there: it goes again after a few seconds.
        QTRY_VERIFY2(grown->killState().kind == KillState::Case::failed &&
                         p.panel->list()->height() == rows() + 2 * 2 + 2 * 6 &&
                         p.panel->list()->height() > before,
                     qPrintable(QString("%1 for rows of %2").arg(p.panel->list()->height()).arg(rows())));
    }

    // While the panel is shown the list follows the rows, on every change, within its limits.
    void listHeightFollowsChangesWhileShown_data() {
        QTest::addColumn<QList<int>>("counts");
        QTest::newRow("grows") << QList<int>{2, 3, 102};
        QTest::newRow("shrinks") << QList<int>{102, 4, 1};
        QTest::newRow("empties and comes back") << QList<int>{3, 0, 2};
    }
    // The first count is scanned once before the window exists and again as the first step of the
    // loop, where it must change nothing. The later counts arrive while the window is shown.
    void listHeightFollowsChangesWhileShown() {
        QFETCH(QList<int>, counts);
        MonitorFixture f;
        FakeScanner scanner;
        FakeOutside outside;
        scanner.answers = {numbered(counts[0])};
        auto m = f.monitor(scanner, outside);
        QCoro::waitFor(m->scan());
        FakeDesktop desktop;
        auto shown = PanelView::inWindow(*m, Qt::Window, desktop.desktop());
        shown->show();
        auto* panel = shown->findChild<PanelView*>();
        for (const int count : counts) {
            scanner.answers = {numbered(count)};
            QCoro::waitFor(m->scan());
            int rows = 0;
            for (const QString& id : panel->rowIDs())
                rows += panel->row(id)->sizeHint().height();
            // One row has no gap, so only the 12 of inset are added; 102 rows have 101 gaps and
            // are held at 480. Zero is set apart because the formula would give 2 * -1 + 12 = 10,
            // although the list is hidden then.
            const int expected = count == 0 ? 0 : std::min(480, rows + 2 * (count - 1) + 2 * 6);
            // Rows that leave slide out first; the height settles once they have gone.
            if (count == 0)
                QTRY_VERIFY(!panel->list()->isVisible());
            else
                QTRY_COMPARE(panel->list()->height(), expected);
            // The window has to follow the panel as well: a list that shrinks must not leave an
            // empty strip below it.
            QTRY_COMPARE(shown->height(), panel->sizeHint().height());
        }
    }

    void listHeightComesBackWhenASearchIsCleared() {
        PanelFixture p(numbered(5));
        const int full = p.panel->list()->height();
        QTest::keyClicks(p.search(), "7003");
        QTRY_VERIFY(p.panel->list()->height() < full);
        // No row is selected, so a single Escape clears the search itself.
        p.key(Qt::Key_Escape);
        QTRY_COMPARE(p.panel->list()->height(), full);
    }

    // A pass that changes the ports, their services and the containers is one change to the panel.
    void onePassIsOneReload() {
        // The pass keeps port 7000, drops 7001, adds the docker-proxy port and brings its
        // container. The spy is made after the fixture's own first load, so it counts the reloads
        // of these two passes only.
        PanelFixture p(numbered(2));
        p.scanner.answers = {Ports{makePort(100, 7000, "svc"), makePort(1873, 6379, "docker-proxy")}};
        p.outside.containers = {composeRedis};
        QSignalSpy reloads(p.panel.get(), &PanelView::reloaded);
        QCoro::waitFor(p.m->scan());
        QVERIFY(p.m->dockerBinding(makePort(1873, 6379, "docker-proxy"))); // containers came with the pass
        QCOMPARE(reloads.count(), 1);
        QCoro::waitFor(p.m->scan()); // nothing changed: nothing to redraw
        QCOMPARE(reloads.count(), 1);
    }

    // The failing action comes first, with the number of scans noted before it, so that a rescan
    // it caused could not be mistaken for the one after the success.
    void containerActionsRescanOnlyOnSuccess() {
        PanelFixture p({makePort(1873, 6379, "docker-proxy")});
        p.outside.containers = {{"b24f", "shop-redis-1", "shop", "redis", {{6379, 6379}}}};
        QCoro::waitFor(p.m->scan());
        QTRY_VERIFY(p.panel->row("1873:6379") && p.panel->row("1873:6379")->data().docker);
        PortRowView* row = p.panel->row("1873:6379");

        p.dockerError = DockerError::failed("boom");
        const int before = p.scanner.calls;
        row->performDockerAction(DockerAction::downProject("shop"));
        QTRY_COMPARE(row->killState().kind, KillState::Case::failed);
        // A rescan after a success comes 200 ms after the action at the earliest, as checked
        // below, so 400 ms is long enough for a wrong one to show.
        QTest::qWait(400);
        QCOMPARE(p.scanner.calls, before);

        p.dockerError.reset();
        QElapsedTimer clock;
        clock.start();
        row->performDockerAction(DockerAction::downProject("shop"));
        QTRY_COMPARE(p.scanner.calls, before + 1);
        // The lower bound shows that the rescan waits a little after the action instead of running
        // at once; the upper bound leaves room for a busy machine.
        QVERIFY2(clock.elapsed() >= 200 && clock.elapsed() < 2000,
                 qPrintable(QString::number(clock.elapsed())));
        // The failed action is counted too: both were handed on, and only their results differ.
        QCOMPARE(p.dockerActions.size(), 2);
    }

    void settingsMenuItems() {
        PanelFixture p(numbered(1));
        SettingsMenu* menu = p.panel->settingsMenu();
        menu->rebuild();
        QCOMPARE(menuTitles(menu),
                 (QStringList{"Launch at Login", "Notify on new ports", "Show system ports", "Show UDP listeners",
                              "Hide system services", "—", "About Tidewell", "Quit Tidewell"}));
        QCOMPARE(menu->actions().last()->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Q));

        p.m->setHiddenProcessNames({"ruby", "node", "postgres"});
        menu->rebuild();
        // Items are addressed by position. Five settings come first, so the hidden processes take
        // place 5, where the separator stands when none are hidden; an item added above them moves
        // this index.
        QAction* hidden = menu->actions()[5];
        QCOMPARE(hidden->text(), QString("Hidden Processes (3)"));
        QCOMPARE(menuTitles(hidden->menu()),
                 (QStringList{"Show node", "Show postgres", "Show ruby", "—", "Show All"}));

        const int before = p.scanner.calls;
        // The names are sorted, not kept in the order they were set, so place 1 is postgres, and
        // showing it leaves node and ruby. The change also starts a rescan, which is awaited
        // before the next click so that each of the two clicks accounts for one scan.
        hidden->menu()->actions()[1]->trigger();
        QCOMPARE(p.m->hiddenProcessNames(), (QSet<QString>{"node", "ruby"}));
        QTRY_COMPARE(p.scanner.calls, before + 1);
        menu->rebuild();
        menu->actions()[5]->menu()->actions().last()->trigger();
        QVERIFY(p.m->hiddenProcessNames().isEmpty());
        QVERIFY(p.f.settings()->value("hiddenProcessNames").toStringList().isEmpty());
        QTRY_COMPARE(p.scanner.calls, before + 2);
    }

    void notifyToggleWritesTheStore() {
        PanelFixture p(numbered(1));
        SettingsMenu* menu = p.panel->settingsMenu();
        menu->rebuild();
        menu->actions()[1]->trigger();
        QCOMPARE(p.f.settings()->value("notifyOnNewPorts").toBool(), true);
        // The menu is built again first, so the check mark has to come from the state kept outside
        // the menu and not just from the click.
        menu->rebuild();
        QVERIFY(menu->actions()[1]->isChecked());
    }

    void aboutShowsTheCredits() {
        PanelFixture p(numbered(1));
        SettingsMenu* menu = p.panel->settingsMenu();
        menu->rebuild();
        const auto actions = menu->actions();
        const auto aboutItem = std::find_if(actions.cbegin(), actions.cend(),
                                            [](QAction* a) { return a->text() == "About Tidewell"; });
        QVERIFY(aboutItem != actions.cend());
        (*aboutItem)->trigger();
        // Returns null while no About window is visible, which lets the check below poll until it
        // appears. The cast gives both return statements the same type, as a lambda without a
        // declared return type requires.
        auto findAbout = [] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* dialog = qobject_cast<AboutDialog*>(w); dialog && dialog->isVisible())
                    return dialog;
            return static_cast<AboutDialog*>(nullptr);
        };
        QTRY_VERIFY(findAbout());
        AboutDialog* about = findAbout();
        QCOMPARE(about->findChild<QLabel*>("credits")->text(),
                 QString("Shows every process listening on a local TCP or UDP port, opens the service, and kills it "
                         "on demand."));
        QVERIFY(about->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        // Closed so that no visible About window is left over for the tests that follow.
        about->close();
    }

    // Every click in the panel leaves the keyboard with the search field: typing goes on and arrows work.
    void clicksLeaveTheKeyboardWithTheSearchField_data() {
        QTest::addColumn<QString>("target");
        for (const char* target : {"open button", "kill button", "confirm button", "row",
                                   "list below the rows", "refresh", "title"})
            QTest::newRow(target) << QString(target);
    }
    void clicksLeaveTheKeyboardWithTheSearchField() {
        QFETCH(QString, target);
        PanelFixture p(numbered(2));
        p.outside.httpPorts = {7000};
        // Stands in for the real kill, so no process is touched whatever the clicks below set off;
        // an attempt would simply be refused.
        p.m->terminate = [](ListeningPort, bool) -> QCoro::Task<KillResult> {
            co_return std::unexpected(KillError::failed("refused"));
        };
        QCoro::waitFor(p.m->scan());
        p.panel->activateWindow();
        // focusWidget() is meaningful only while the application has an active window, so the test
        // waits for that before it gives the field the focus.
        QVERIFY(QTest::qWaitForWindowActive(p.panel.get()));
        p.search()->setFocus();
        QTest::keyClicks(p.search(), "70");
        PortRowView* row = p.panel->row("100:7000");
        QVERIFY(row->canOpenService());

        QWidget* clicked = nullptr;
        QPoint at;
        if (target == u"open button") {
            clicked = row->openButton();
        } else if (target == u"kill button") {
            clicked = row->killControl();
        } else if (target == u"confirm button") {
            // The first click only arms the row. The control is asked for again afterwards,
            // because the widget to click in the confirming state may be a different one.
            QTest::mouseClick(row->killControl(), Qt::LeftButton);
            QCOMPARE(row->killState().kind, KillState::Case::confirming);
            clicked = row->killControl();
        } else if (target == u"row") {
            clicked = row;
            at = QPoint(row->width() / 3, row->height() / 2);
        } else if (target == u"list below the rows") {
            clicked = p.panel->list()->viewport();
            // Three pixels above the bottom edge lies within the list's inset of 6, so the click
            // lands below the last row and not on it.
            at = QPoint(10, clicked->height() - 3);
        } else if (target == u"refresh") {
            clicked = p.panel->findChild<RefreshButton*>();
        } else {
            clicked = p.panel.get();
            at = QPoint(20, 20);
        }
        QVERIFY(clicked);
        // A point left at its default is null and stands for the middle of the widget; targets
        // that need a certain spot set their own.
        QTest::mouseClick(clicked, Qt::LeftButton, {}, at.isNull() ? clicked->rect().center() : at);
        QCOMPARE(QApplication::focusWidget(), p.search());
        // The keys go to whichever widget has the focus, not straight to the search field, so a
        // click that stole the keyboard would leave the text at "70". Both ports still match
        // "700", and Down then selects the first.
        QTest::keyClicks(QApplication::focusWidget(), "0");
        QCOMPARE(p.search()->text(), QString("700"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        QCOMPARE(p.panel->selectedID(), std::optional<QString>("100:7000"));
        // When the list empties and comes back the field keeps its text unselected.
        QTest::keyClicks(QApplication::focusWidget(), "x");
        QVERIFY(p.panel->rowIDs().isEmpty());
        QCOMPARE(QApplication::focusWidget(), p.search());
        QVERIFY(!p.search()->hasSelectedText());
    }

    // The kill control, in whichever state, is a small button, and the port column lines up in every row.
    void rowsKeepTheirColumns() {
        // Ports of two, four and five digits give labels of different lengths. Of the containers
        // one belongs to a project and one does not, so their armed buttons read "Down" and
        // "Stop"; the python3 row stays idle and gives the height to compare with.
        PanelFixture p({makePort(100, 22, "sshd"), makePort(1873, 5433, "docker-proxy"),
                        makePort(102, 18080, "python3"), makePort(1873, 6379, "docker-proxy")});
        p.outside.containers = {{"8c1e", "shop-postgres-1", "shop", "postgres", {{5433, 5432}}},
                                {"3f9c", "mailpit", std::nullopt, std::nullopt, {{6379, 6379}}}};
        QCoro::waitFor(p.m->scan());
        QCoro::waitFor(p.m->scan());
        QTRY_VERIFY(p.panel->row("1873:5433")->data().docker);
        p.panel->row("100:22")->armConfirmation();
        p.panel->row("1873:5433")->armConfirmation(); // "Down"
        p.panel->row("1873:6379")->armConfirmation(); // "Stop"
        QTest::qWait(50);
        const int buttonHeight = p.panel->row("102:18080")->killControl()->height();
        std::optional<int> portRight;
        for (const QString& id : p.panel->rowIDs()) {
            PortRowView* row = p.panel->row(id);
            // Forces any pending layout of the row, so that the positions read below belong to its
            // present state.
            row->layout()->activate();
            QCOMPARE(row->killControl()->height(), buttonHeight);
            QVERIFY(row->killControl()->height() < row->height() / 2 + 4);
            const auto labels = row->findChildren<QLabel*>();
            const auto port = std::find_if(labels.cbegin(), labels.cend(), [&](QLabel* l) {
                return l->text() == QString::number(row->data().port.port);
            });
            QVERIFY(port != labels.cend());
            const int right = (*port)->mapTo(row, QPoint((*port)->width(), 0)).x();
            // The first row sets the right edge and the others must match it. Edges are taken in
            // each row's own coordinates, so the row's place in the list does not matter.
            if (!portRight) portRight = right;
            QCOMPARE(right, *portRight);
        }
    }

    // A scrolling list's scroll bar ends above the panel's rounded bottom corner.
    void scrollBarClearsTheRoundedCorner() {
        // Twenty rows pass the list's height limit, as listHeightFollowsTheRows shows, so a scroll
        // bar is needed.
        PanelFixture p(numbered(20));
        QScrollBar* bar = p.panel->list()->verticalScrollBar();
        QTRY_VERIFY(bar->isVisible());
        // The bar's lower end is mapped into the panel's coordinates, because the corner radius is
        // measured from the panel's bottom edge and not the list's.
        const QPoint end = bar->mapTo(p.panel.get(), QPoint(bar->width(), bar->height()));
        QVERIFY(end.y() <= p.panel->height() - Theme::panelCornerRadius);
    }

    // The fixture hands over a panel that is already shown, so the monitor must count it as
    // visible before anything is done; hiding it has to be known at once, without waiting.
    void openingAndClosingTellTheMonitor() {
        PanelFixture p(numbered(1));
        QVERIFY(p.m->isPanelVisible());
        p.panel->hide();
        QVERIFY(!p.m->isPanelVisible());
    }
};

// The include that follows has to come after the class: a Q_OBJECT class declared in a .cpp file
// needs its meta-object code in that same file, and Qt Test finds the slots through it.
QTEST_MAIN(TestPanelView)
#include "tst_panelview.moc"
