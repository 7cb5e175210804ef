/*
 * An arc turned by a timer that runs only while the widget is shown; a hidden spinner keeps its
 * angle and asks for no repaints.
 */
#pragma once

#include <QTimer>
#include <QWidget>

// A small indeterminate progress indicator.
class Spinner : public QWidget {
    Q_OBJECT
public:
    explicit Spinner(QWidget* parent = nullptr);
    QSize sizeHint() const override { return {16, 16}; }

protected:
    void paintEvent(QPaintEvent*) override;
    void showEvent(QShowEvent*) override { timer_.start(); }
    void hideEvent(QHideEvent*) override { timer_.stop(); }

private:
    QTimer timer_;
    int angle_ = 0;
};
