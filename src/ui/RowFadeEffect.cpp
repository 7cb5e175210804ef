/*
 * Paints a row at a given opacity and sideways shift, keeping one picture for as long as the shift
 * is not zero. A change in the source drops that picture.
 */
#include "RowFadeEffect.h"

#include <QPainter>

void RowFadeEffect::set(qreal opacity, int shift) {
    if (qFuzzyCompare(opacity, opacity_) && shift == shift_) return;
    opacity_ = opacity;
    shift_ = shift;
    // Only dimmed, the row stays live: its spinner turns while a kill runs.
    if (shift_ == 0) picture_ = QPixmap();
    update();
}

void RowFadeEffect::sourceChanged(ChangeFlags) {
    picture_ = QPixmap();
}

void RowFadeEffect::draw(QPainter* painter) {
    QPoint offset;
    QPixmap picture = picture_;
    if (picture.isNull()) {
        picture = sourcePixmap(Qt::LogicalCoordinates, &offset);
        if (shift_ != 0) {
            picture_ = picture;
            // The offset is stored with the picture, since later frames skip sourcePixmap(), which
            // supplies it.
            pictureOffset_ = offset;
        }
    } else {
        offset = pictureOffset_;
    }
    painter->save();
    painter->setOpacity(opacity_);
    painter->drawPixmap(offset + QPoint(shift_, 0), picture);
    painter->restore();
}
