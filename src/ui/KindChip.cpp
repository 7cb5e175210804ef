#include "KindChip.h"

#include "Theme.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

namespace {
constexpr int horizontalInset = 7, verticalInset = 3;
} // namespace

KindChip::KindChip(ServiceKind kind, QWidget* parent) : QWidget(parent), kind_(kind) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(ServiceKinds::label(kind));
}

void KindChip::setKind(ServiceKind kind) {
    if (kind == kind_) return;
    kind_ = kind;
    setAccessibleName(ServiceKinds::label(kind));
    updateGeometry();
    update();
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
    const qreal radius = shape.height() / 2;

    QColor fill = tint;
    fill.setAlphaF(0.14);
    QColor stroke = tint;
    stroke.setAlphaF(0.25);
    painter.setBrush(fill);
    painter.setPen(QPen(stroke, 0.5));
    painter.drawRoundedRect(shape, radius, radius);

    painter.setPen(tint);
    painter.setFont(Theme::font(Theme::TextStyle::caption2, QFont::DemiBold));
    painter.drawText(rect(), Qt::AlignCenter, ServiceKinds::label(kind_));
}
