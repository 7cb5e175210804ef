#include "ui/KindChip.h"
#include "ui/Theme.h"

#include <QGuiApplication>
#include <QPalette>
#include <QTest>

// Every text of the panel against every background it is drawn on, light and dark: the panel, a
// selected row, a row under the pointer, the count badge's fill. WCAG 2.1 AA: 4.5 : 1 for text, 3 : 1
// for what marks the selection.
class TestContrast : public QObject {
    Q_OBJECT

    static QList<QColor> textBackgrounds(bool dark) {
        const Theme::Palette& p = Theme::palette(dark);
        QList<QColor> backgrounds = Theme::rowBackgrounds(dark);
        backgrounds << Theme::over(p.quaternaryFill, p.windowBackground) << Theme::over(p.glassFill, p.windowBackground);
        return backgrounds;
    }

private slots:
    void textReads_data() {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QColor>("text");
        QTest::addColumn<QList<QColor>>("backgrounds");
        for (const bool dark : {false, true}) {
            const Theme::Palette& p = Theme::palette(dark);
            const char* look = dark ? "dark" : "light";
            const QList<QColor> rows = textBackgrounds(dark);
            QTest::addRow("%s: name, port", look) << dark << p.primaryText << rows;
            QTest::addRow("%s: subtitle, PID, count, empty list", look) << dark << p.secondaryText << rows;
            QTest::addRow("%s: a failure line", look) << dark << p.red << rows;
            QTest::addRow("%s: the list's error line", look) << dark << p.orange << rows;
            QTest::addRow("%s: Confirm", look) << dark << QColor(Qt::white)
                                               << QList<QColor>{Theme::readable(p.red, {Qt::white})};
            for (int kind = 0; kind <= int(ServiceKind::tcp); ++kind) {
                const auto k = ServiceKind(kind);
                QColor fill = Theme::namedColor(ServiceKinds::tint(k), dark);
                fill.setAlphaF(0.14);
                QList<QColor> chip;
                for (const QColor& row : Theme::rowBackgrounds(dark))
                    chip << Theme::over(fill, row);
                QTest::addRow("%s: chip %s", look, qPrintable(ServiceKinds::label(k)))
                    << dark << KindChip::textColor(k, dark) << chip;
            }
        }
    }
    void textReads() {
        QFETCH(bool, dark);
        QFETCH(QColor, text);
        QFETCH(QList<QColor>, backgrounds);
        Q_UNUSED(dark);
        for (const QColor& background : backgrounds)
            QVERIFY2(Theme::contrast(text, background) >= 4.5,
                     qPrintable(QString("%1 on %2: %3")
                                    .arg(text.name(), background.name())
                                    .arg(Theme::contrast(text, background), 0, 'f', 2)));
    }

    // What is not text but tells something: the selected row's outline, against the panel and a
    // hovered neighbour around it, and the symbols of the row's buttons and marks (open, copy, kill, stop in the
    // primary text colour, the copy's check mark, the container's box, the "new" mark) on every row
    // background, at 3 : 1 or better. The kind's symbol is left out: its chip says the same in text.
    void indicatorsAreSeen() {
        for (const bool dark : {false, true}) {
            const Theme::Palette& p = Theme::palette(dark);
            const QColor hovered = Theme::rowBackgrounds(dark)[2]; // a neighbour under the pointer
            QVERIFY(Theme::contrast(p.accent, p.windowBackground) >= 3);
            QVERIFY(Theme::contrast(p.accent, hovered) >= 3);
            for (const QColor& background : Theme::rowBackgrounds(dark))
                for (const QColor& symbol : {p.primaryText, p.green, p.blue, p.orange})
                    QVERIFY2(Theme::contrast(symbol, background) >= 3,
                             qPrintable(symbol.name() + " on " + background.name()));
        }
    }

    // A high-contrast desktop's own colours are drawn: its background, its text for every text (no
    // greys), its highlight; chips still reach 4.5 : 1 on it. An ordinary scheme keeps the panel's own.
    void followsAHighContrastDesktop_data() {
        QTest::addColumn<QColor>("window");
        QTest::addColumn<QColor>("text");
        QTest::addColumn<bool>("followed");
        QTest::newRow("black on white") << QColor(Qt::white) << QColor(Qt::black) << true;
        QTest::newRow("white on black") << QColor(Qt::black) << QColor(Qt::white) << true;
        QTest::newRow("yellow on black") << QColor(Qt::black) << QColor(Qt::yellow) << true;
        QTest::newRow("green on black") << QColor(Qt::black) << QColor(Qt::green) << true;
        QTest::newRow("white on blue") << QColor(0x00, 0x00, 0xAA) << QColor(Qt::white) << true;
        QTest::newRow("an ordinary light scheme") << QColor(0xEF, 0xF0, 0xF1) << QColor(0x31, 0x36, 0x3B) << false;
        QTest::newRow("Adwaita's light") << QColor(0xFA, 0xFA, 0xFA) << QColor(0x2E, 0x34, 0x36) << false;
        QTest::newRow("Breeze Dark") << QColor(0x20, 0x23, 0x26) << QColor(0xFC, 0xFC, 0xFC) << false;
        QTest::newRow("Adwaita's dark") << QColor(0x24, 0x24, 0x24) << QColor(Qt::white) << false;
        QTest::newRow("Solarized dark") << QColor(0x00, 0x2B, 0x36) << QColor(0x83, 0x94, 0x96) << false;
        QTest::newRow("Nord") << QColor(0x2E, 0x34, 0x40) << QColor(0xD8, 0xDE, 0xE9) << false;
    }
    void followsAHighContrastDesktop() {
        QFETCH(QColor, window);
        QFETCH(QColor, text);
        QFETCH(bool, followed);
        const QPalette before = QGuiApplication::palette();
        QPalette desktop = before;
        desktop.setColor(QPalette::Window, window);
        desktop.setColor(QPalette::WindowText, text);
        desktop.setColor(QPalette::Highlight, QColor(0x1A, 0x5F, 0xB4));
        QGuiApplication::setPalette(desktop);
        QCOMPARE(Theme::highContrast(), followed);
        const Theme::Palette& p = Theme::current();
        if (followed) {
            QCOMPARE(p.windowBackground, window);
            QCOMPARE(p.primaryText, text);
            QCOMPARE(p.secondaryText, text);
            QCOMPARE(Theme::isDark(), window.lightnessF() < 0.5);
        } else {
            QCOMPARE(p.windowBackground, Theme::palette(window.lightnessF() < 0.5).windowBackground);
        }
        for (const QColor& background : Theme::rowBackgrounds(Theme::isDark())) {
            QVERIFY(Theme::contrast(p.secondaryText, background) >= 4.5);
            QVERIFY(Theme::contrast(KindChip::textColor(ServiceKind::tcp, Theme::isDark()), background) >= 4.5);
        }
        QGuiApplication::setPalette(before);
    }

    // Known values, so that the ratio itself is right.
    void contrastOfKnownPairs() {
        QCOMPARE(qRound(Theme::contrast(Qt::black, Qt::white) * 100), 2100);
        QCOMPARE(qRound(Theme::contrast(QColor(0x77, 0x77, 0x77), Qt::white) * 100), 448);
        const QColor kept(0x1D, 0x1D, 0x1F);
        QCOMPARE(Theme::readable(kept, {Qt::white}), kept); // already readable: unchanged
    }
};

QTEST_MAIN(TestContrast)
#include "tst_contrast.moc"
