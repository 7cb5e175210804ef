/*
 * Keeps the full text and shortens it at each paint to the current width, so resizing needs no
 * bookkeeping. Screen readers get the full text as the accessible name.
 */
#include "ElidedLabel.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QtMath>

ElidedLabel::ElidedLabel(Qt::TextElideMode mode, QWidget* parent) : QWidget(parent), mode_(mode) {
    // The layout ignores the preferred width, so a long text cannot widen its row.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
}

void ElidedLabel::setText(const QString& text) {
    if (text == text_) return;
    text_ = text;
    setAccessibleName(text);
    updateGeometry();
    update();
}

void ElidedLabel::setColor(const QColor& color) {
    color_ = color;
    update();
}

QSize ElidedLabel::sizeHint() const {
    // Rounded up with one to spare, so that a text given its full width is not elided: 41.2
    // becomes 43.
    return {qCeil(QFontMetricsF(font()).horizontalAdvance(text_)) + 1, fontMetrics().height()};
}

QSize ElidedLabel::minimumSizeHint() const {
    return {0, fontMetrics().height()};
}

void ElidedLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(color_);
    painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter,
                     fontMetrics().elidedText(text_, mode_, width()));
}
