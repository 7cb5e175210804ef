#include "RefreshButton.h"

#include "Theme.h"
#include "platform/SymbolImages.h"

#include <QPainter>
#include <QStyleOptionToolButton>
#include <QStylePainter>

#include <cmath>

RefreshButton::RefreshButton(QWidget* parent) : QToolButton(parent) {
    setAutoRaise(true);
    setIconSize(QSize(16, 16));
    setToolTip(QStringLiteral("Refresh now"));
    setAccessibleName(QStringLiteral("Refresh now"));
    setFocusPolicy(Qt::NoFocus);
    rotation_.setStartValue(0.0);
    rotation_.setEndValue(360.0);
    rotation_.setDuration(1000);
    rotation_.setLoopCount(-1);
    connect(&rotation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        // Thirty steps a turn look as smooth on a 16 px arrow and draw half the frames of every tick.
        const qreal angle = std::floor(v.toReal() / 12) * 12;
        if (angle == angle_) return;
        angle_ = angle;
        update();
    });
}

void RefreshButton::setTurning(bool turning) {
    if (turning == turning_) return;
    turning_ = turning;
    if (turning) {
        rotation_.start();
    } else {
        rotation_.stop();
        angle_ = 0;
        update();
    }
}

void RefreshButton::paintEvent(QPaintEvent*) {
    QStylePainter painter(this);
    QStyleOptionToolButton option;
    initStyleOption(&option);
    option.icon = QIcon();
    painter.drawComplexControl(QStyle::CC_ToolButton, option);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.translate(rect().center());
    painter.rotate(angle_);
    const QSize size = iconSize();
    const QColor color = Theme::current().primaryText;
    if (arrow_.isNull() || color != arrowColor_ || devicePixelRatioF() != arrowRatio_) {
        arrow_ = Theme::tinted(symbolImage("arrow.clockwise"), size, color, devicePixelRatioF());
        arrowColor_ = color;
        arrowRatio_ = devicePixelRatioF();
    }
    painter.drawPixmap(QPoint(-size.width() / 2, -size.height() / 2), arrow_);
}
