#include "RowControls.h"

#include "PortRowView.h"
#include "RowTexts.h"
#include "Theme.h"
#include "platform/SymbolImages.h"

#include <QHash>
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
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

QPushButton* newRowConfirmButton(QWidget* parent) {
    auto* button = new QPushButton(parent);
    button->setFont(Theme::font(Theme::TextStyle::caption, QFont::DemiBold));
    button->setCursor(Qt::PointingHandCursor);
    button->setFocusPolicy(Qt::NoFocus);
    button->setStyleSheet(
        QStringLiteral("QPushButton { background: %1; color: white; border-radius: 5px; padding: 2px 8px; }")
            .arg(Theme::readable(Theme::current().red, {Qt::white}).name()));
    return button;
}

QSize rowConfirmButtonSize() {
    static QHash<QString, QSize> sizes;
    const QString font = Theme::font(Theme::TextStyle::caption, QFont::DemiBold).key();
    if (const auto known = sizes.constFind(font); known != sizes.cend()) return *known;
    QWidget host;
    QPushButton* button = newRowConfirmButton(&host);
    QSize widest;
    for (const QString& text :
         {PortRowView::tr("Confirm"), containerVerb(DockerAction::stopContainer({}, {})),
          containerVerb(DockerAction::downProject({}))}) {
        button->setText(text);
        widest = widest.expandedTo(button->sizeHint());
    }
    return *sizes.insert(font, widest);
}
