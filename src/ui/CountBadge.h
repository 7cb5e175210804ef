#pragma once

#include <QWidget>

// Whether the panel's count badge uses the glass look; only the snapshot mode changes it.
extern bool countBadgeGlass;

// Paints the capsule behind a badge: translucent glass, or the faintest label fill.
struct CountBadgeBackground {
    bool glass = true;
    void paint(QPainter& painter, const QRectF& rect) const;
};

// The panel's count: caption text, semibold, secondary colour, on a capsule that fits it.
class CountBadge : public QWidget {
    Q_OBJECT
public:
    explicit CountBadge(QWidget* parent = nullptr);
    void setText(const QString& text);
    QString text() const { return text_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString text_;
};
