#pragma once

#include <QGraphicsEffect>
#include <QPixmap>

// How a row comes and goes: its drawing faded and shifted towards the trailing edge. A frame of the
// transition repaints that row alone and lays out nothing; while it slides, the row's picture is taken
// once and reused, since drawing the row afresh for every frame costs more than the rest of the frame.
class RowFadeEffect : public QGraphicsEffect {
    Q_OBJECT
public:
    using QGraphicsEffect::QGraphicsEffect;

    void set(qreal opacity, int shift);

protected:
    void draw(QPainter* painter) override;
    void sourceChanged(ChangeFlags flags) override;

private:
    qreal opacity_ = 1;
    int shift_ = 0;
    QPixmap picture_; // while sliding
    QPoint pictureOffset_;
};
