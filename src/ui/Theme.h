#pragma once

#include "services/ServiceKind.h"

#include <QColor>
#include <QEasingCurve>
#include <QFont>
#include <QIcon>
#include <QPalette>
#include <QPixmap>

class QLabel;

// The colours, text styles and motion every view draws from, for light and dark appearance.
namespace Theme {

struct Palette {
    QColor windowBackground;
    QColor primaryText;
    QColor secondaryText;
    QColor accent;
    QColor separator;
    QColor quaternaryFill; // the faintest label fill, behind the count badge
    QColor glassFill;      // the translucent capsule of the glass look
    QColor glassStroke;
    QColor controlFill; // accessory-bar buttons under the pointer
    QColor red, green, orange, blue;
};

// The colours views draw with; text colours read at 4.5 : 1 or better on every row background.
const Palette& palette(bool dark);
// Whether the desktop runs a high-contrast colour scheme; the panel then draws in its colours.
bool highContrast();
// WCAG's contrast ratio of two opaque colours, 1 to 21.
qreal contrast(const QColor& a, const QColor& b);
// `top` drawn over an opaque `bottom`.
QColor over(const QColor& top, const QColor& bottom);
// `color` made darker on light backgrounds, lighter on dark ones, just until it reaches `minimum`
// against each of `backgrounds`; as it is when it does already.
QColor readable(const QColor& color, const QList<QColor>& backgrounds, qreal minimum = 4.5);
// A selected row's fill, a row's under the pointer, and what text in a row is drawn on: the panel, a
// selected row and a row under the pointer.
QColor selectionFill(bool dark);
QColor hoverFill(bool dark);
QList<QColor> rowBackgrounds(bool dark);
// The appearance the views draw in: the desktop's, unless the snapshot mode chose one.
bool isDark();
void setAppearance(std::optional<bool> dark);
inline const Palette& current() {
    return palette(isDark());
}
QColor tint(ServiceKind kind);
// A label of plain text in a font: process and tool text is never taken for markup.
QLabel* plainLabel(const QFont& font, QWidget* parent);
void setTextColor(QWidget* widget, const QColor& color);
// The one place where a named colour becomes a concrete colour, for light and for dark appearance.
QColor namedColor(NamedColor color, bool dark);
// The toolkit's palette for standard widgets (the search field, menus) in the current appearance.
QPalette widgetPalette();

enum class TextStyle { title3, headline, body, caption, caption2 };
// How much larger than designed the desktop's general font makes the panel's texts: 1 up to an 11 pt
// font, 20 / 11 at 20 pt. Widths that hold text grow by it too.
qreal textScale();
// The bundled DejaVu fonts draw digits at equal widths, so counts and PIDs do not jitter.
QFont font(TextStyle style, QFont::Weight weight = QFont::Normal);
// The monospaced design, for port numbers.
QFont monospacedFont(TextStyle style, QFont::Weight weight = QFont::Normal);

// A mask icon drawn in one colour at a size in points, for a device pixel ratio.
QPixmap tinted(const QIcon& icon, QSize size, const QColor& color, qreal devicePixelRatio);
// A template image (only its shape counts) drawn in one colour.
QImage tinted(QImage templateImage, const QColor& color);

// The row spring: response 0.5 s, damping fraction 0.85. Every animated change of the rows uses it.
constexpr int springDurationMs = 600;
// The panel's outline is a rounded rectangle of this radius where it is drawn with its shape.
constexpr qreal panelCornerRadius = 14;
double rowSpring(double progress);
QEasingCurve rowSpringCurve();

} // namespace Theme
