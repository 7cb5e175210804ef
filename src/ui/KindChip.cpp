/*
 * Draws a service kind's label in a tinted capsule sized to fit it. The label's colour is worked
 * out against the translucent fill as it looks on the row backgrounds, then kept in a cache all
 * chips share. Measuring and painting use the same font, so a change to one must be made to both.
 */
#include "KindChip.h"

#include "Theme.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QHash>
#include <QPainter>
#include <QPainterPath>

namespace {
constexpr int horizontalInset = 7, verticalInset = 3;
constexpr qreal fillAlpha = 0.14;

QColor withAlpha(QColor color, qreal alpha) {
    color.setAlphaF(float(alpha));
    return color;
}
} // namespace

KindChip::KindChip(ServiceKind kind, QWidget* parent) : QWidget(parent), kind_(kind) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(ServiceKinds::label(kind));
}

void KindChip::setKind(ServiceKind kind) {
    if (kind == kind_) return;
    kind_ = kind;
    setAccessibleName(ServiceKinds::label(kind));
    // Labels differ in width, so the layout has to ask sizeHint() again; update() alone would
    // repaint at the old size.
    updateGeometry();
    update();
}

QColor KindChip::textColor(ServiceKind kind, bool dark) {
    // Worked out once per kind and appearance, and again when the desktop's palette changes (a
    // high-contrast scheme's colours are the chips' backgrounds): chips are drawn on every frame that
    // moves a row.
    static QHash<int, QColor> known;
    static qint64 knownFor = 0;
    if (const qint64 scheme = QGuiApplication::palette().cacheKey(); scheme != knownFor) {
        known.clear();
        knownFor = scheme;
    }
    // Each flag takes one bit below the kind, so no two combinations collide: kind 3, dark,
    // without high contrast gives (3 * 2 + 1) * 2 + 0 = 14.
    const int key = (int(kind) * 2 + int(dark)) * 2 + int(Theme::highContrast());
    if (const auto it = known.constFind(key); it != known.cend()) return *it;
    const QColor tint = Theme::namedColor(ServiceKinds::tint(kind), dark);
    QList<QColor> backgrounds;
    // What lies behind the text is the faint fill blended with the row, not the tint itself.
    for (const QColor& row : Theme::rowBackgrounds(dark))
        backgrounds << Theme::over(withAlpha(tint, fillAlpha), row);
    return *known.insert(key, Theme::readable(tint, backgrounds));
}

QSize KindChip::sizeHint() const {
    const QFontMetrics metrics(Theme::font(Theme::TextStyle::caption2, QFont::DemiBold));
    return {metrics.horizontalAdvance(ServiceKinds::label(kind_)) + 2 * horizontalInset,
            metrics.height() + 2 * verticalInset};
}

void KindChip::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor tint = Theme::tint(kind_);
    const QRectF shape = QRectF(rect()).adjusted(0.25, 0.25, -0.25, -0.25); // the outline stays inside
    // Half the height makes the ends semicircles: a chip 20 high leaves a shape of 19.5 and a
    // radius of 9.75.
    const qreal radius = shape.height() / 2;

    painter.setBrush(withAlpha(tint, fillAlpha));
    painter.setPen(QPen(withAlpha(tint, 0.25), 0.5));
    painter.drawRoundedRect(shape, radius, radius);

    painter.setPen(textColor(kind_, Theme::isDark()));
    painter.setFont(Theme::font(Theme::TextStyle::caption2, QFont::DemiBold));
    painter.drawText(rect(), Qt::AlignCenter, ServiceKinds::label(kind_));
}
