#include "RowFadeEffect.h"

#include <QPainter>

void RowFadeEffect::set(qreal opacity, int shift) {
    if (qFuzzyCompare(opacity, opacity_) && shift == shift_) return;
    opacity_ = opacity;
    shift_ = shift;
    update();
}

void RowFadeEffect::draw(QPainter* painter) {
    QPoint offset;
    const QPixmap picture = sourcePixmap(Qt::LogicalCoordinates, &offset);
    painter->save();
    painter->setOpacity(opacity_);
    painter->drawPixmap(offset + QPoint(shift_, 0), picture);
    painter->restore();
}
