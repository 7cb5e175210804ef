#pragma once

#include <QDialog>

// The About window: the program's name and version with its one-line description, kept on top.
class AboutDialog : public QDialog {
    Q_OBJECT
public:
    static QString credits();
    explicit AboutDialog(QWidget* parent = nullptr);
};
