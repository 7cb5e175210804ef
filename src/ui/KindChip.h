#pragma once

#include "services/ServiceKind.h"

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

protected:
    void paintEvent(QPaintEvent*) override;

private:
    ServiceKind kind_;
};
