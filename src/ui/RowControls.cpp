/*
 * Builds the buttons and tinted icons that rows share, and works out how large the confirm button
 * can get before one exists. ConfirmButton paints itself and takes its size from confirmSize().
 * rowConfirmButtonSize() measures with the same function and font, so space reserved from it fits
 * the button that newRowConfirmButton() creates later.
 */
#include "RowControls.h"

#include "PortRowView.h"
#include "RowTexts.h"
#include "Theme.h"
#include "platform/SymbolImages.h"

#include <QFontMetrics>
#include <QHash>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>

namespace {
constexpr int symbolSize = 18;
} // namespace

QIcon rowSymbol(const char* name, const QColor& color, qreal dpr) {
    return QIcon(
        Theme::tinted(symbolImage(QString::fromLatin1(name)), QSize(symbolSize, symbolSize), color, dpr));
}

QToolButton* rowAccessoryButton(QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setAutoRaise(true);
    button->setIconSize(QSize(symbolSize, symbolSize));
    button->setCursor(Qt::PointingHandCursor);
    // With no focus policy, neither a click nor Tab moves the keyboard focus to the button.
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

namespace {
constexpr int confirmPaddingX = 8, confirmPaddingY = 2;
constexpr qreal confirmRadius = 5;

QFont confirmFont() {
    return Theme::font(Theme::TextStyle::caption, QFont::DemiBold);
}

// Padding counts on both sides: a text of 40 by 14 gives 40 + 2 * 8 = 56 by 14 + 2 * 2 = 18.
// paintEvent() takes the same padding off again, so a change here must keep the two in step.
QSize confirmSize(const QFontMetrics& metrics, const QString& text) {
    return metrics.size(Qt::TextShowMnemonic, text) + QSize(2 * confirmPaddingX, 2 * confirmPaddingY);
}

// White text on a rounded red ground, the same when pressed or hovered: the one look the button has.
// Drawn here rather than through a style sheet, which made Qt parse and apply one for every panel.
class ConfirmButton : public QPushButton {
public:
    using QPushButton::QPushButton;

    QSize sizeHint() const override { return confirmSize(fontMetrics(), text()); }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Theme::readable(Theme::current().red, {Qt::white}));
        painter.drawRoundedRect(QRectF(rect()), confirmRadius, confirmRadius);
        painter.setPen(Qt::white);
        painter.drawText(
            rect().adjusted(confirmPaddingX, confirmPaddingY, -confirmPaddingX, -confirmPaddingY),
            Qt::AlignCenter | Qt::TextShowMnemonic, text());
    }
};
} // namespace

QPushButton* newRowConfirmButton(QWidget* parent) {
    auto* button = new ConfirmButton(parent);
    // Must be the font rowConfirmButtonSize() measures with, or the button could outgrow the space
    // worked out for it.
    button->setFont(confirmFont());
    button->setCursor(Qt::PointingHandCursor);
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

QSize rowConfirmButtonSize() {
    static QHash<QString, QSize> sizes;
    const QFont font = confirmFont();
    // The font's key is the cache key, so a changed caption font is measured afresh while the old
    // entry stays.
    if (const auto known = sizes.constFind(font.key()); known != sizes.cend()) return *known;
    const QFontMetrics metrics(font);
    QSize widest;
    // These must be the texts the button can show; a longer one missing from the list would be cut
    // off. expandedTo() takes the larger width and the larger height separately.
    for (const QString& text :
         {PortRowView::tr("Confirm"), containerVerb(DockerAction::stopContainer({}, {})),
          containerVerb(DockerAction::downProject({}))})
        widest = widest.expandedTo(confirmSize(metrics, text));
    return *sizes.insert(font.key(), widest);
}
