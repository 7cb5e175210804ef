/*
 * Draws the count as centred text on a capsule whose size follows the text. setText asks for a new
 * layout and a repaint, sizeHint measures the text, and paintEvent draws the background first and
 * the text over it. Measuring and painting must use the same font, or the capsule no longer fits.
 */
#include "CountBadge.h"

#include "Theme.h"

#include <QFontMetrics>
#include <QPainter>

// Read at each paint; changing it does not repaint a badge that is already on screen.
bool countBadgeGlass = true;

void CountBadgeBackground::paint(QPainter& painter, const QRectF& rect) const {
    const auto& palette = Theme::current();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal radius = rect.height() / 2;
    if (glass) {
        // The translucent control material: a light veil with a brighter rim catching the light.
        QLinearGradient veil(rect.topLeft(), rect.bottomLeft());
        veil.setColorAt(0, palette.glassStroke);
        veil.setColorAt(1, palette.glassFill);
        painter.setBrush(veil);
        painter.setPen(QPen(palette.glassStroke, 0.5));
    } else {
        painter.setBrush(palette.quaternaryFill);
        painter.setPen(Qt::NoPen);
    }
    // The inset is half the 0.5 pen width, which keeps the rim inside the rectangle instead of
    // being cut off at the widget's edge.
    painter.drawRoundedRect(rect.adjusted(0.25, 0.25, -0.25, -0.25), radius, radius);
    painter.restore();
}

CountBadge::CountBadge(QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void CountBadge::setText(const QString& text) {
    if (text == text_) return;
    text_ = text;
    updateGeometry();
    update();
}

QSize CountBadge::sizeHint() const {
    const QFontMetrics metrics(Theme::font(Theme::TextStyle::caption, QFont::DemiBold));
    // Leaves 8 on the left and right and 3 above and below: text 14 wide and 15 high gives a badge
    // of 30 by 21.
    return {metrics.horizontalAdvance(text_) + 16, metrics.height() + 6};
}

void CountBadge::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    CountBadgeBackground{countBadgeGlass}.paint(painter, rect());
    painter.setPen(Theme::current().secondaryText);
    painter.setFont(Theme::font(Theme::TextStyle::caption, QFont::DemiBold));
    painter.drawText(rect(), Qt::AlignCenter, text_);
}
