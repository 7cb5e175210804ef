/*
 * Builds a fixed-width window that stacks the icon, the program's name, its version and a one-line
 * description, all in the constructor. The labels are children of the dialog and go with it.
 * Colours, fonts and scale are read once, as it is built, so an open dialog does not follow a
 * later change of theme.
 */
#include "AboutDialog.h"

#include "StatusBarLabel.h"
#include "Theme.h"

#include <QCoreApplication>
#include <QLabel>
#include <QVBoxLayout>

QString AboutDialog::credits() {
    return tr(
        "Shows every process listening on a local TCP or UDP port, opens the service, and kills it on demand.");
}

AboutDialog::AboutDialog(QWidget* parent) : QDialog(parent) {
    setWindowTitle(tr("About Tidewell"));
    setWindowFlag(Qt::WindowStaysOnTopHint);
    // Closing deletes the dialog, so it must be created with new, and a plain pointer kept to it
    // dangles afterwards.
    setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 20);
    layout->setSpacing(8);

    auto* icon = new QLabel(this);
    icon->setPixmap(Theme::tinted(StatusBarLabel::menuBarIcon(), QSize(64, 64), Theme::current().primaryText,
                                  devicePixelRatioF()));
    icon->setAlignment(Qt::AlignCenter);
    layout->addWidget(icon);

    auto* name = new QLabel(QStringLiteral("Tidewell"), this);
    name->setFont(Theme::font(Theme::TextStyle::title3, QFont::Bold));
    name->setAlignment(Qt::AlignCenter);
    layout->addWidget(name);

    auto* version = new QLabel(tr("Version %1").arg(QCoreApplication::applicationVersion()), this);
    version->setAlignment(Qt::AlignCenter);
    layout->addWidget(version);

    auto* text = new QLabel(credits(), this);
    text->setObjectName(QStringLiteral("credits"));
    text->setWordWrap(true);
    text->setAlignment(Qt::AlignCenter);
    text->setFont(Theme::font(Theme::TextStyle::caption));
    text->setStyleSheet(QStringLiteral("color: %1").arg(Theme::current().secondaryText.name()));
    layout->addWidget(text);
    // At a text scale of 1.25 the width is 400, and the description wraps within it.
    setFixedWidth(qRound(320 * Theme::textScale())); // wider with a larger desktop font, as the panel
}
