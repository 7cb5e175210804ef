#include "RefreshButton.h"

#include "Theme.h"
#include "platform/SymbolImages.h"

#include <QPainter>
#include <QStyleOptionToolButton>
#include <QStylePainter>
#include <cmath>
#include <utility>

RefreshButton::RefreshButton(QWidget* parent) : QToolButton(parent) {
    setAutoRaise(true);
    setIconSize(QSize(16, 16));
    setToolTip(tr("Refresh now"));
    setAccessibleName(tr("Refresh now"));
    setFocusPolicy(Qt::NoFocus);
    // Twelve steps of 30° a second, one turn a second, as a spinner of twelve spokes ticks: a mark to
    // notice, not a motion to follow. Under churn a pass that waits for a probe turns it for a quarter
    // of every minute the panel is open, and each frame costs a round trip to the window system: at
    // twenty steps a second the arrow was a sixth of what an open panel cost.
    step_.setInterval(1000 / 12);
    connect(&step_, &QTimer::timeout, this, [this] {
        angle_ = std::fmod(angle_ + 30, 360);
        update();
    });
}

void RefreshButton::setTurning(bool turning) {
    if (turning == turning_) return;
    turning_ = turning;
    if (turning) {
        step_.start();
    } else {
        step_.stop();
        // Most passes end before the first step: the arrow is upright already, and nothing is drawn.
        if (std::exchange(angle_, 0) != 0) update();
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
