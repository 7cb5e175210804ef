#include "StatusBarLabel.h"

#include "RowTexts.h"
#include "Theme.h"
#include "platform/SymbolImages.h"

#include <QCoreApplication>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QHash>
#include <QPainter>
#include <QPainterPath>

namespace StatusBarLabel {
namespace {
// The count's ink is fitted into this share of the badge; below `narrowest` the digits are not squeezed
// further but made smaller.
constexpr qreal inkHeight = 0.64, inkWidth = 0.9, narrowest = 0.55;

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
    return QCoreApplication::translate("StatusBarLabel", "Tidewell, %1",
                                       "the tray item: the program, its count")
        .arg(listeningPortsText(count));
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
    // The badge fills the square at every size: hosts draw whichever size they pick at whatever size
    // their bar has (waybar the largest at 16 px), and a corner badge would shrink with it.
    const qreal radius = side * 0.24;
    painter.setPen(Qt::NoPen);
    painter.setBrush(badgeColor);
    painter.drawRoundedRect(square, radius, radius);
    painter.setBrush(Qt::white);
    painter.drawPath(countPath(countText(*count), square));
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
