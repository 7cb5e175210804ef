#include "StatusBarLabel.h"

#include "RowTexts.h"
#include "Theme.h"
#include "platform/SymbolImages.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QHash>
#include <QPainter>
#include <QPainterPath>

namespace StatusBarLabel {
namespace {
// The count's ink is fitted into this share of the badge; below `narrowest` the digits are not squeezed
// further but made smaller.
constexpr qreal inkHeight = 0.64, inkWidth = 0.9, narrowest = 0.66;

// The count's outline, fitted to `box` and centred in it.
QPainterPath countPath(const QString& text, const QRectF& box) {
    QFont font = QGuiApplication::font();
    font.setPixelSize(100);
    font.setWeight(QFont::Bold);
    QPainterPath path;
    path.addText(0, 0, font, text);
    const QRectF ink = path.boundingRect();
    qreal scaleY = box.height() * inkHeight / ink.height();
    qreal scaleX = std::min(scaleY, box.width() * inkWidth / ink.width());
    if (scaleX < scaleY * narrowest) scaleY = scaleX / narrowest;
    QTransform fit;
    fit.translate(box.center().x(), box.center().y());
    fit.scale(scaleX, scaleY);
    fit.translate(-ink.center().x(), -ink.center().y());
    return fit.map(path);
}
} // namespace

QIcon menuBarIcon() {
    static const QIcon icon = [] {
        loadAppArtwork();
        QIcon i(QStringLiteral(":/app/MenuBarIcon.svg"));
        i.setIsMask(true);
        return i;
    }();
    return icon;
}

QString statusAccessibilityText(int count) {
    return QStringLiteral("Tidewell, ") + listeningPortsText(count);
}

QString countText(int count) {
    return count > 99 ? QStringLiteral("99+") : QString::number(std::max(count, 0));
}

QImage trayImage(int side, std::optional<int> count) {
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF square(0, 0, side, side);
    if (!count) {
        // The mark in the badge's colour, which reads on light and dark bars alike.
        painter.drawPixmap(QRect(0, 0, side, side),
                           Theme::tinted(menuBarIcon(), QSize(side, side), badgeColor, 1));
        return image;
    }
    // From 32 px up there is room for the mark above the badge's corner.
    QRectF badge = square;
    if (side >= 32) {
        const qreal markSide = side * 0.5;
        QImage mark = trayImage(qRound(markSide), std::nullopt);
        painter.drawImage(QRectF(0, 0, markSide, markSide), mark);
        badge = QRectF(side * 0.22, side * 0.3, side * 0.78, side * 0.7);
    }
    const qreal radius = badge.height() * 0.24;
    painter.setPen(Qt::NoPen);
    painter.setBrush(badgeColor);
    painter.drawRoundedRect(badge, radius, radius);
    painter.setBrush(Qt::white);
    painter.drawPath(countPath(countText(*count), badge));
    painter.end();
    return image;
}

QIcon trayIcon(std::optional<int> count) {
    // Keyed by what is drawn, so the cache holds at most a hundred and two icons.
    static QHash<int, QIcon> cache;
    const int key = count ? std::clamp(*count, 0, 100) : -1;
    if (const auto it = cache.constFind(key); it != cache.cend()) return *it;
    QIcon icon;
    for (const int side : traySizes)
        icon.addPixmap(QPixmap::fromImage(trayImage(side, count)));
    cache.insert(key, icon);
    return icon;
}

} // namespace StatusBarLabel
