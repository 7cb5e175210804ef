#pragma once

#include <QIcon>
#include <QSize>

class QColor;
class QPushButton;
class QToolButton;
class QWidget;

// The small controls of a row, built the same way for every row.

// The width the kill control keeps whatever it shows, so that the rows' columns line up.
inline constexpr int rowKillSlotWidth = 28;

// A symbol of the bundled set, tinted, at a row's symbol size.
QIcon rowSymbol(const char* name, const QColor& color, qreal dpr);

// The borderless button of a row's open, copy and kill controls.
QToolButton* rowAccessoryButton(QWidget* parent);

// The red button a kill control turns into once clicked.
QPushButton* newRowConfirmButton(QWidget* parent);

// Width and height of the confirm button with the widest of its texts. Measured once per font: a row
// builds its confirm button only when it is first armed, and most rows never are.
QSize rowConfirmButtonSize();
