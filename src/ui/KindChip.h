#pragma once

#include "services/ServiceKind.h"

#include <QColor>
#include <QWidget>

// The coloured capsule naming a port's kind of service; it never shortens its label.
class KindChip : public QWidget {
    Q_OBJECT
public:
    explicit KindChip(ServiceKind kind, QWidget* parent = nullptr);
    void setKind(ServiceKind kind);
    ServiceKind kind() const { return kind_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }
    // The label's colour: the kind's tint, darkened or lightened to read on the chip on any row.
    static QColor textColor(ServiceKind kind, bool dark);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    ServiceKind kind_;
};
