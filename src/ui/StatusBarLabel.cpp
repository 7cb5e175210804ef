#include "StatusBarLabel.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QHash>
#include <QIcon>
#include <QPainter>
#include <QScreen>

static void loadAppResources() {
    Q_INIT_RESOURCE(app);
}

namespace StatusBarLabel {
namespace {
constexpr qreal height = 18, iconSize = 16, spacing = 3;

qreal largestScale() {
    qreal scale = 0;
    for (const QScreen* screen : QGuiApplication::screens())
        scale = std::max(scale, screen->devicePixelRatio());
    return scale > 0 ? scale : 2;
}

QFont countFont() {
    QFont font = QGuiApplication::font();
    font.setPixelSize(12);
    font.setWeight(QFont::DemiBold);
    return font;
}
} // namespace

QIcon menuBarIcon() {
    static const QIcon icon = [] {
        loadAppResources();
        QIcon i(QStringLiteral(":/app/MenuBarIcon.svg"));
        i.setIsMask(true);
        return i;
    }();
    return icon;
}

QString statusAccessibilityText(int count) {
    return QStringLiteral("Tidewell, %1 listening %2").arg(count).arg(count == 1 ? "port" : "ports");
}

std::optional<QImage> statusImage(int count) {
    // Rendered once per count for the life of the program; later uses are a lookup.
    static QHash<int, QImage> cache;
    if (const auto it = cache.constFind(count); it != cache.cend()) return *it;

    const QString digits = QString::number(count);
    const QFont font = countFont();
    const qreal width = iconSize + spacing + QFontMetricsF(font).horizontalAdvance(digits);
    const qreal scale = largestScale();
    QImage image(QSize(qCeil(width * scale), qCeil(height * scale)), QImage::Format_ARGB32_Premultiplied);
    if (image.isNull()) return std::nullopt;
    image.setDevicePixelRatio(scale);
    image.fill(Qt::transparent);

    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.drawPixmap(QPointF(0, (height - iconSize) / 2),
                       menuBarIcon().pixmap(QSize(iconSize, iconSize), scale));
    painter.setPen(Qt::black);
    painter.setFont(font);
    painter.drawText(QRectF(iconSize + spacing, 0, width, height), Qt::AlignLeft | Qt::AlignVCenter, digits);
    painter.end();

    image.setText(QStringLiteral("Description"), statusAccessibilityText(count));
    cache.insert(count, image);
    return image;
}

} // namespace StatusBarLabel
