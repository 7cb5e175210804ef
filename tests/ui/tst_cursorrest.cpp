#include "ui/CursorRest.h"

#include <QGuiApplication>
#include <QLineEdit>
#include <QStyleHints>
#include <QTest>

using namespace std::chrono_literals;

namespace {
// A field that counts its repaints: a blinking cursor repaints it twice a second.
class CountingField : public QLineEdit {
public:
    int paints = 0;

protected:
    void paintEvent(QPaintEvent* event) override {
        ++paints;
        QLineEdit::paintEvent(event);
    }
};

int paintsWithin(CountingField& field, std::chrono::milliseconds span) {
    field.paints = 0;
    QTest::qWait(int(span.count()));
    return field.paints;
}
} // namespace

class TestCursorRest : public QObject {
    Q_OBJECT
private slots:
    // Left alone, the field stops repainting for its cursor; typing brings the blinking back, and the
    // desktop's flash time is what it returns to.
    void theCursorRestsAfterAWhileAndWakesOnInput() {
        QGuiApplication::styleHints()->setCursorFlashTime(400);
        CountingField field;
        auto* rest = new CursorRest(&field, 1500ms);
        field.show();
        field.activateWindow();
        field.setFocus();
        QVERIFY(QTest::qWaitForWindowActive(&field));

        QVERIFY(paintsWithin(field, 800ms) >= 2); // blinking: a repaint every 200 ms
        QTest::qWait(1000);
        QCOMPARE(QGuiApplication::styleHints()->cursorFlashTime(), 0);
        QCOMPARE(paintsWithin(field, 1000ms), 0);

        QTest::keyClick(&field, Qt::Key_A);
        QCOMPARE(QGuiApplication::styleHints()->cursorFlashTime(), 400);
        QVERIFY(paintsWithin(field, 800ms) >= 2);

        delete rest; // leaves the desktop's flash time as it found it
        QCOMPARE(QGuiApplication::styleHints()->cursorFlashTime(), 400);
    }
};

QTEST_MAIN(TestCursorRest)
#include "tst_cursorrest.moc"
