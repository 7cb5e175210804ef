#pragma once

#include <QGraphicsEffect>

// How a row comes and goes: its drawing faded and shifted towards the trailing edge. Drawn from the
// row's picture, so a frame of the transition repaints that row alone and lays out nothing.
class RowFadeEffect : public QGraphicsEffect {
    Q_OBJECT
public:
    using QGraphicsEffect::QGraphicsEffect;

    void set(qreal opacity, int shift);

protected:
    void draw(QPainter* painter) override;

private:
    qreal opacity_ = 1;
    int shift_ = 0;
};
