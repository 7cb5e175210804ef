#include "ui/FramePace.h"

#include <QTest>
#include <QVariantAnimation>

// Animations run at the pace's rate, reach their end, and leave no timer running once they have.
class TestFramePace : public QObject {
    Q_OBJECT
private slots:
    void animationsRunAtThePaceAndEnd() {
        FramePace pace(30);
        pace.install();
        QVariantAnimation slide;
        slide.setStartValue(0.0);
        slide.setEndValue(1.0);
        slide.setDuration(600);
        int frames = 0;
        connect(&slide, &QVariantAnimation::valueChanged, this, [&frames] { ++frames; });
        slide.start();
        QTRY_VERIFY(pace.isRunning());
        QTRY_COMPARE_WITH_TIMEOUT(slide.state(), QAbstractAnimation::Stopped, 5000);
        QCOMPARE(slide.currentValue().toReal(), 1.0);
        // 600 ms at thirty frames a second is eighteen; at Qt's own sixty it would be thirty-six. A busy
        // machine gives fewer, never more.
        QVERIFY2(frames >= 2 && frames <= 18 + 3, qPrintable(QString::number(frames)));
        QTRY_VERIFY(!pace.isRunning());
    }
};

QTEST_MAIN(TestFramePace)
#include "tst_framepace.moc"
