#pragma once

#include <QWidget>

class QLabel;
class QPushButton;

// What the panel's body says when it has no rows to show: a symbol, a title and a description, and, when
// a search matches only other users' hidden listeners, the button that shows them.
class EmptyState : public QWidget {
    Q_OBJECT
public:
    explicit EmptyState(QWidget* parent = nullptr);

    // Redrawn only when the texts change, not at every pass that finds the list still empty.
    void setState(const char* symbol, const QColor& tint, const QString& title, const QString& description,
                  bool offerSystemPorts = false);
    QString title() const;
    QString description() const;

signals:
    void systemPortsRequested();

private:
    QLabel* icon_;
    QLabel* title_;
    QLabel* description_;
    QPushButton* showSystemPorts_;
};
