/*
 * Shows an icon, a title and a description in place of a list, with an optional button below.
 * setState fills in all of them, and the labels themselves hold the current state, which title and
 * description read back. A click on the button only emits systemPortsRequested; acting on it is
 * left to whoever is connected.
 */
#include "EmptyState.h"

#include "Accessibility.h"
#include "Theme.h"
#include "platform/SymbolImages.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

EmptyState::EmptyState(QWidget* parent) : QWidget(parent) {
    const auto& palette = Theme::current();
    setFixedHeight(200);
    auto* layout = new QVBoxLayout(this);
    layout->setAlignment(Qt::AlignCenter);
    layout->setContentsMargins(24, 12, 24, 12);
    icon_ = new QLabel(this);
    icon_->setAlignment(Qt::AlignCenter);
    title_ = Theme::plainLabel(Theme::font(Theme::TextStyle::title3, QFont::Bold), this);
    title_->setAlignment(Qt::AlignCenter);
    Theme::setTextColor(title_, palette.primaryText);
    description_ = Theme::plainLabel(Theme::font(Theme::TextStyle::body), this);
    description_->setAlignment(Qt::AlignCenter);
    description_->setWordWrap(true); // an error's text can be long
    Theme::setTextColor(description_, palette.secondaryText);
    showSystemPorts_ = new QPushButton(tr("Show System Ports"), this);
    // Without this the button would appear along with its parent before setState has offered it.
    showSystemPorts_->setVisible(false);
    connect(showSystemPorts_, &QPushButton::clicked, this, &EmptyState::systemPortsRequested);
    layout->addWidget(icon_);
    layout->addWidget(title_);
    layout->addWidget(description_);
    layout->addWidget(showSystemPorts_, 0, Qt::AlignHCenter);
}

void EmptyState::setState(const char* symbol, const QColor& tint, const QString& title,
                          const QString& description, bool offerSystemPorts) {
    // Set before the early return, so the offer can change while the texts stay the same.
    showSystemPorts_->setVisible(offerSystemPorts);
    // Repeated calls with the same texts stop here, which spares rendering the icon again. Symbol
    // and tint are not compared; they are taken over together with a new text.
    if (title_->text() == title && description_->text() == description) return;
    icon_->setPixmap(Theme::tinted(symbolImage(symbol), QSize(40, 40), tint, devicePixelRatioF()));
    // The label holds only a picture, so it needs a name for screen readers.
    Accessibility::setName(icon_, title);
    title_->setText(title);
    description_->setText(description);
}

QString EmptyState::title() const {
    return title_->text();
}

QString EmptyState::description() const {
    return description_->text();
}
