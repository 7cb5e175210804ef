#pragma once

#include <QPixmap>
#include <QTimer>
#include <QToolButton>

// The refresh button; its arrow turns for as long as a pass runs while the panel is open.
class RefreshButton : public QToolButton {
    Q_OBJECT
public:
    explicit RefreshButton(QWidget* parent = nullptr);
    void setTurning(bool turning);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    // The tinted arrow, drawn again only when the colour or the pixel ratio changes: a pass every 2 s
    // with the panel open repaints the button twice, and drawing the SVG each time cost more than the pass.
    QPixmap arrow_;
    QColor arrowColor_;
    qreal arrowRatio_ = 0;
    QTimer step_;
    bool turning_ = false;
    qreal angle_ = 0;
};
