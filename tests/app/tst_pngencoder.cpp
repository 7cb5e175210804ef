#include "app/PngEncoder.h"

#include <QPainter>
#include <QRandomGenerator>
#include <QTest>
#include <QtEndian>

namespace {
// The chunk types of a PNG file, in order, after its signature.
QStringList chunkTypes(const QByteArray& png) {
    QStringList types;
    for (qsizetype at = 8; at + 12 <= png.size();) {
        const quint32 length = qFromBigEndian<quint32>(png.constData() + at);
        types.append(QString::fromLatin1(png.mid(at + 4, 4)));
        at += 12 + length;
    }
    return types;
}

QImage gradient(QSize size, QImage::Format format) {
    QImage image(size, format);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    QLinearGradient fade(0, 0, size.width(), size.height());
    fade.setColorAt(0, QColor(255, 40, 10, 0));
    fade.setColorAt(0.5, QColor(30, 200, 90, 128));
    fade.setColorAt(1, QColor(10, 20, 250, 255));
    painter.fillRect(image.rect(), fade);
    return image;
}

// Every pixel differs from its neighbours: deflate's output is about as large as its input, and
// takes more than one round of its buffer.
QImage noise(QSize size) {
    QImage image(size, QImage::Format_ARGB32);
    QRandomGenerator random(7);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            image.setPixel(x, y, random.generate());
    return image;
}
} // namespace

class TestPngEncoder : public QObject {
    Q_OBJECT

private slots:
    // What the encoder writes, Qt's PNG reader (libpng) reads back pixel for pixel, with the
    // premultiplied colours of half-transparent pixels undone as Qt's own conversion undoes them.
    void libpngReadsBackEveryPixel_data() {
        QTest::addColumn<QImage>("image");
        QImage opaque(440, 294, QImage::Format_RGB32);
        opaque.fill(QColor(236, 236, 236));
        QTest::newRow("opaque, as the widgets floor draws") << opaque;
        QTest::newRow("premultiplied, transparent to opaque")
            << gradient({300, 200}, QImage::Format_ARGB32_Premultiplied);
        QTest::newRow("straight alpha") << gradient({64, 33}, QImage::Format_ARGB32);
        QImage clear(5, 3, QImage::Format_ARGB32_Premultiplied);
        clear.fill(Qt::transparent);
        QTest::newRow("wholly transparent") << clear;
        QImage one(1, 1, QImage::Format_ARGB32);
        one.fill(qRgba(1, 2, 3, 4));
        QTest::newRow("one pixel") << one;
        QTest::newRow("noise, larger than a buffer of output") << noise({400, 300});
        // Converted a strip of rows at a time: these cross from one strip into the next.
        QTest::newRow("premultiplied, the demo's size")
            << gradient({440, 536}, QImage::Format_ARGB32_Premultiplied);
        QTest::newRow("a row wider than a strip") << noise({140000, 2});
        QTest::newRow("another format, over strips")
            << gradient({600, 400}, QImage::Format_RGB32).convertToFormat(QImage::Format_Indexed8);
    }
    void libpngReadsBackEveryPixel() {
        QFETCH(QImage, image);
        const QByteArray png = PngEncoder::encode(image);
        QVERIFY(!png.isEmpty());
        QVERIFY(png.startsWith("\x89PNG\r\n\x1a\n"));
        const QImage read = QImage::fromData(png, "PNG");
        QVERIFY(!read.isNull());
        QCOMPARE(read.size(), image.size());
        QCOMPARE(read.convertToFormat(QImage::Format_ARGB32), image.convertToFormat(QImage::Format_ARGB32));
    }

    // The picture and nothing else: no resolution, text, time or colour profile chunk.
    void onlyTheImagesOwnChunks() {
        const QByteArray png = PngEncoder::encode(gradient({20, 20}, QImage::Format_ARGB32_Premultiplied));
        QCOMPARE(chunkTypes(png), (QStringList{"IHDR", "IDAT", "IEND"}));
    }

    void aNullImageGivesNoData() { QVERIFY(PngEncoder::encode(QImage()).isEmpty()); }
};

QTEST_MAIN(TestPngEncoder)
#include "tst_pngencoder.moc"
