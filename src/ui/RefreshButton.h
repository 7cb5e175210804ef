#pragma once

#include <QToolButton>
#include <QVariantAnimation>

// The refresh button; its arrow turns for as long as a pass runs while the panel is open.
class RefreshButton : public QToolButton {
    Q_OBJECT
public:
    explicit RefreshButton(QWidget* parent = nullptr);
    void setTurning(bool turning);
    bool isTurning() const { return turning_; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QVariantAnimation rotation_;
    bool turning_ = false;
    qreal angle_ = 0;
};
