/*
 * Draws a three-quarter arc that turns 30 degrees every 50 ms, a full turn in 12 ticks or 0.6 s.
 */
#include "Spinner.h"

#include "Theme.h"

#include <QPainter>

Spinner::Spinner(QWidget* parent) : QWidget(parent) {
    setAccessibleName(tr("In progress"));
    timer_.setInterval(50);
    connect(&timer_, &QTimer::timeout, this, [this] {
        angle_ = (angle_ + 30) % 360;
        update();
    });
}

void Spinner::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal side = qMin(width(), height()) - 3;
    const QRectF circle((width() - side) / 2, (height() - side) / 2, side, side);
    painter.setPen(QPen(Theme::current().secondaryText, 2, Qt::SolidLine, Qt::RoundCap));
    // Angles are in sixteenths of a degree and count counterclockwise, so the minus sign makes it
    // turn clockwise.
    painter.drawArc(circle, -angle_ * 16, 270 * 16);
}
