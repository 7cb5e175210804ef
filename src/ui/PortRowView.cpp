#include "PortRowView.h"

#include "Accessibility.h"
#include "ElidedLabel.h"
#include "KindChip.h"
#include "RowControls.h"
#include "RowFadeEffect.h"
#include "Spinner.h"
#include "Theme.h"
#include "platform/DesktopServices.h"
#include "platform/SymbolImages.h"
#include "services/ServiceClassifier.h"
#include "services/ServiceKind.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QDir>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QVariantAnimation>

using namespace std::chrono_literals;

RowDesktop RowDesktop::system() {
    return {DesktopServices::openURL, [](const QUrl& url) { return DesktopServices::canOpenURL(url); },
            [](const QString& path) { DesktopServices::reveal(path); }, DesktopServices::openFolder};
}

PortRowView::PortRowView(PortRowData data, RowDesktop desktop, QWidget* parent)
    : QWidget(parent), data_(std::move(data)), desktop_(std::move(desktop)) {
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    connect(&actions_, &RowActions::changed, this, &PortRowView::actionsChanged);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 8, 12, 8);
    row->setSpacing(10);

    icon_ = new QLabel(this);
    icon_->setFixedSize(28, 28);
    icon_->setAlignment(Qt::AlignCenter);
    row->addWidget(icon_);

    auto* text = new QVBoxLayout;
    text->setSpacing(3);
    name_ = new ElidedLabel(Qt::ElideMiddle, this);
    name_->setFont(Theme::font(Theme::TextStyle::headline));
    text->addWidget(name_);
    auto* subtitleRow = new QHBoxLayout;
    subtitleRow->setSpacing(0);
    subtitle_ = new ElidedLabel(Qt::ElideRight, this);
    subtitle_->setFont(Theme::font(Theme::TextStyle::caption));
    // The subtitle takes its natural width and gives way first when the row is narrow; the PID follows it.
    subtitle_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    pid_ = Theme::plainLabel(Theme::font(Theme::TextStyle::caption), this);
    subtitleRow->addWidget(subtitle_);
    subtitleRow->addWidget(pid_);
    subtitleRow->addStretch(1);
    text->addLayout(subtitleRow);
    // A reason can be long (a missing tool's path): shortened to the row's width, whole in the tooltip.
    failure_ = new ElidedLabel(Qt::ElideRight, this);
    failure_->setFont(Theme::font(Theme::TextStyle::caption2));
    text->addWidget(failure_);
    row->addLayout(text, 1);

    auto* portColumn = new QVBoxLayout;
    portColumn->setSpacing(3);
    auto* portLine = new QHBoxLayout;
    portLine->setSpacing(4);
    networkBadge_ = new QLabel(this);
    networkBadge_->setToolTip(tr("Not limited to this computer: other devices on your network can reach "
                                 "this port unless a firewall blocks it"));
    networkBadge_->setAccessibleName(tr("Reachable from the network"));
    portNumber_ = Theme::plainLabel(Theme::monospacedFont(Theme::TextStyle::body, QFont::Bold), this);
    portLine->addStretch();
    portLine->addWidget(networkBadge_);
    portLine->addWidget(portNumber_);
    portColumn->addLayout(portLine);
    chip_ = new KindChip(data_.service.kind, this);
    portColumn->addWidget(chip_, 0, Qt::AlignRight);
    auto* portBox = new QWidget(this);
    portBox->setLayout(portColumn);
    portColumn->setContentsMargins(0, 0, 0, 0);
    portBox->setMinimumWidth(52);
    portBox->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Preferred);
    row->addWidget(portBox);

    // The actions take the same width in every row, whatever state the kill control is in, so the port
    // column stays in line down the list.
    auto* actionsBox = new QWidget(this);
    auto* actions = new QHBoxLayout(actionsBox);
    actions->setContentsMargins(0, 0, 0, 0);
    actions->setSpacing(6);
    actions->addStretch(1);
    openButton_ = rowAccessoryButton(actionsBox);
    connect(openButton_, &QToolButton::clicked, this, &PortRowView::openService);
    actions->addWidget(openButton_);
    killStack_ = new QStackedWidget(actionsBox);
    killButton_ = rowAccessoryButton(killStack_);
    connect(killButton_, &QToolButton::clicked, this, &PortRowView::onKillControlClicked);
    killButton_->installEventFilter(this);
    spinner_ = new Spinner(killStack_);
    killStack_->addWidget(killButton_);
    killStack_->addWidget(spinner_);
    actions->addWidget(killStack_, 0, Qt::AlignVCenter);
    row->addWidget(actionsBox, 0, Qt::AlignVCenter);
    const auto& palette = Theme::current();
    Theme::setTextColor(pid_, palette.secondaryText);
    Theme::setTextColor(portNumber_, palette.primaryText);
    // A small control like the other row buttons, not the row's full height; the widest of the confirm
    // button's texts fixes the width of the actions.
    const QSize confirmSize = rowConfirmButtonSize();
    const int buttonHeight = std::max(killButton_->sizeHint().height(), confirmSize.height());
    const int widestConfirm = confirmSize.width();
    killStack_->setFixedHeight(buttonHeight);
    actionsBox->setFixedWidth(
        std::max(widestConfirm, openButton_->sizeHint().width() + actions->spacing() + rowKillSlotWidth));

    spring_ = new QVariantAnimation(this);
    spring_->setStartValue(0.0);
    spring_->setEndValue(1.0);
    spring_->setDuration(Theme::springDurationMs);
    spring_->setEasingCurve(Theme::rowSpringCurve());
    connect(spring_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        const qreal target = killState().kind == KillState::Case::killing ? 0.4 : 1.0;
        dim_ = dimFrom_ + (target - dimFrom_) * value.toReal();
        applyOpacity();
    });
    // Coming and going: from the leading edge with a fade, along the same spring.
    transition_ = new QVariantAnimation(this);
    transition_->setStartValue(0.0);
    transition_->setEndValue(1.0);
    transition_->setDuration(Theme::springDurationMs);
    transition_->setEasingCurve(Theme::rowSpringCurve());
    connect(transition_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        shift_ = qRound((1 - value.toReal()) * 24);
        // In place the row is whole: the last 2 % of the fade cannot be seen, and while it lasts the row
        // would be drawn afresh through the effect on every frame.
        presence_ = shift_ == 0 ? 1 : std::clamp(value.toReal(), 0.0, 1.0);
        applyOpacity();
    });
    refresh();
}

QWidget* PortRowView::killControl() const {
    return killStack_->currentWidget();
}

bool PortRowView::canOpenService() const {
    return data_.service.url && desktop_.canOpenURL(*data_.service.url);
}

namespace {
// Whether two rows' data draw the same, leaving out the selection and the request counters.
bool drawsTheSame(const PortRowData& a, const PortRowData& b) {
    return a.port == b.port && a.service == b.service && a.docker == b.docker && a.unit == b.unit &&
           a.startedAgain == b.startedAgain && a.projectContainerCount == b.projectContainerCount &&
           a.presentation == b.presentation;
}
} // namespace

void PortRowView::update(PortRowData data) {
    const PortRowData old = std::exchange(data_, std::move(data));
    // The panel hands every row new data after each pass and each move of the selection; most of the
    // time nothing the row draws has changed, and rebuilding its icons and texts would be wasted.
    if (!drawsTheSame(old, data_)) refresh();
    // The row itself draws only the selection; a repaint of every row after each pass was most of
    // what an open panel drew.
    if (old.isSelected != data_.isSelected) QWidget::update();
}

void PortRowView::killFromKeyboard(bool force) {
    switch (killState().kind) {
    case KillState::Case::confirming:
        if (data_.docker && !force)
            performDockerAction(rowContainerAction(data_.docker->container));
        else if (data_.unit && !force && !actions_.forceArmed())
            performUnitStop();
        else
            performKill(force || actions_.forceArmed(), true);
        break;
    case KillState::Case::killing:
        break;
    case KillState::Case::idle:
    case KillState::Case::failed:
        armConfirmation(force, true);
        break;
    }
}

void PortRowView::endKeyboardConfirmation() {
    actions_.endUntimedConfirmation();
}

void PortRowView::refresh() {
    const auto& palette = Theme::current();
    const qreal dpr = devicePixelRatioF();
    const QString name = rowName(data_.docker, data_.presentation);

    if (data_.docker) {
        icon_->setPixmap(Theme::tinted(symbolImage("shippingbox.fill"), QSize(26, 26), palette.blue, dpr));
        Accessibility::setName(icon_, tr("%1 container").arg(engineName(data_.docker->container.engine)));
    } else {
        const QIcon& image = data_.presentation.icon;
        const int side = image.isMask() ? 26 : 28;
        icon_->setPixmap(Theme::tinted(image, QSize(side, side), Theme::tint(data_.service.kind), dpr));
        Accessibility::setName(icon_, name);
    }

    name_->setText(name);
    name_->setColor(palette.primaryText);
    static const QString currentUser = DesktopServices::currentUserName();
    // A unit's row says which unit it is: what its Stop stops.
    const RowSubtitle subtitle =
        data_.unit ? RowSubtitle{data_.unit->displayName(), data_.port.hasProcess()}
                   : rowSubtitle(data_.port, data_.docker, data_.presentation, currentUser, QDir::homePath());
    subtitle_->setText(subtitle.text);
    subtitle_->setColor(palette.secondaryText);
    pid_->setText(subtitle.showsPid ? tr(" · PID %1").arg(data_.port.pid) : QString());
    pid_->setVisible(subtitle.showsPid);
    failure_->setVisible(killState().kind == KillState::Case::failed);
    failure_->setText(killState().message);
    failure_->setColor(palette.red);
    failure_->setToolTip(killState().message);

    networkBadge_->setVisible(reachableFromNetwork(data_.port.bindAddress));
    networkBadge_->setPixmap(
        Theme::tinted(symbolImage("dot.radiowaves.left.and.right"), QSize(11, 11), palette.orange, dpr));
    portNumber_->setText(QString::number(data_.port.port));
    chip_->setKind(data_.service.kind);

    // The open button: hidden without an address, but the check mark of a copy still shows in its place.
    const bool canOpen = canOpenService();
    const bool hasURL = data_.service.url.has_value();
    if (justCopied())
        openButton_->setIcon(rowSymbol("checkmark", palette.green, dpr));
    else if (!hasURL)
        openButton_->setIcon(QIcon());
    else
        openButton_->setIcon(
            rowSymbol(canOpen ? "arrow.up.right.square" : "doc.on.doc", palette.primaryText, dpr));
    openButton_->setAttribute(Qt::WA_TransparentForMouseEvents, !hasURL || justCopied());
    // Without an address there is nothing to press: the button is out of sight and out of the
    // accessibility tree, but keeps its place so the columns stay in line.
    QSizePolicy policy = openButton_->sizePolicy();
    policy.setRetainSizeWhenHidden(killState().kind != KillState::Case::confirming);
    openButton_->setSizePolicy(policy);
    openButton_->setVisible((hasURL || justCopied()) && killState().kind != KillState::Case::confirming);
    Accessibility::setName(openButton_,
                           !hasURL ? QString()
                                   : (canOpen ? tr("Open %1 on port %2") : tr("Copy URL for %1 on port %2"))
                                         .arg(name, QString::number(data_.port.port)));
    Accessibility::setHelp(openButton_, openButtonHelp(data_.service, canOpen));

    // The kill control, or the container control of a container row.
    if (data_.docker) {
        const DockerAction action = rowContainerAction(data_.docker->container);
        const bool stop = action.stopsContainer();
        const QString target = serviceOrName(data_.docker->container);
        killButton_->setIcon(rowSymbol("shippingbox.and.arrow.backward", palette.primaryText, dpr));
        Accessibility::setName(killButton_, containerControlName(action, target));
        Accessibility::setHelp(
            killButton_,
            stop ? tr("Stop container %1 (click again to confirm)").arg(target)
                 : tr("Down %1 (click again to confirm; right-click for the whole project)").arg(target));
    } else if (data_.unit) {
        killButton_->setIcon(rowSymbol("stop.circle", palette.primaryText, dpr));
        Accessibility::setName(killButton_, tr("Stop %1").arg(data_.unit->displayName()));
        Accessibility::setHelp(killButton_,
                               tr("Stop the systemd unit (click again to confirm, Alt to kill its process)"));
    } else {
        killButton_->setIcon(rowSymbol("xmark.octagon", palette.primaryText, dpr));
        Accessibility::setName(killButton_,
                               tr("Kill %1 on port %2").arg(name, QString::number(data_.port.port)));
        Accessibility::setHelp(killButton_, tr("Kill process (click again to confirm, Alt for force kill)"));
    }
    if (confirmButton_) nameConfirmButton();
    switch (killState().kind) {
    case KillState::Case::confirming:
        killStack_->setCurrentWidget(confirmButton());
        break;
    case KillState::Case::killing:
        killStack_->setCurrentWidget(spinner_);
        break;
    default:
        killStack_->setCurrentWidget(killButton_);
        break;
    }
    killStack_->setFixedWidth(std::max(rowKillSlotWidth, killStack_->currentWidget()->sizeHint().width()));

    QString tooltip = rowTooltip(data_.port, data_.docker, data_.presentation);
    if (data_.unit) tooltip += u'\n' + unitLines(*data_.unit, data_.startedAgain).join(u'\n');
    setToolTip(plainTooltip(tooltip));
}

QPushButton* PortRowView::confirmButton() {
    if (confirmButton_) return confirmButton_;
    confirmButton_ = newRowConfirmButton(killStack_);
    confirmButton_->setFixedHeight(killStack_->maximumHeight());
    connect(confirmButton_, &QPushButton::clicked, this, &PortRowView::onConfirmClicked);
    confirmButton_->installEventFilter(this);
    killStack_->addWidget(confirmButton_);
    nameConfirmButton();
    return confirmButton_;
}

void PortRowView::nameConfirmButton() {
    if (data_.docker) {
        const DockerAction action = rowContainerAction(data_.docker->container);
        confirmButton_->setText(containerVerb(action));
        Accessibility::setName(confirmButton_, action.stopsContainer() ? tr("Confirm stop") : tr("Confirm down"));
    } else if (data_.unit && !actions_.forceArmed()) {
        confirmButton_->setText(tr("Stop", "a systemd unit's control"));
        Accessibility::setName(confirmButton_, tr("Confirm stop"));
    } else {
        confirmButton_->setText(tr("Confirm"));
        Accessibility::setName(confirmButton_, tr("Confirm kill"));
    }
}

void PortRowView::animate() {
    spring_->stop();
    dimFrom_ = dim_;
    spring_->start();
}

void PortRowView::slideIn() {
    transition_->setDirection(QAbstractAnimation::Forward);
    transition_->start();
    // Out of sight until the first frame of the animation, not drawn in place for one frame first.
    presence_ = 0;
    shift_ = 24;
    applyOpacity();
}

void PortRowView::slideOut(std::function<void()> done) {
    transition_->stop();
    transition_->setDirection(QAbstractAnimation::Backward);
    connect(transition_, &QVariantAnimation::finished, this, std::move(done));
    transition_->start();
}

void PortRowView::applyOpacity() {
    // The effect exists only while the row is see-through: an effect also redirects the row's painting,
    // which the off-screen rendering of the snapshot does not place correctly at other scales.
    const qreal value = dim_ * presence_;
    if (qFuzzyCompare(value, 1.0) && shift_ == 0) {
        setGraphicsEffect(nullptr);
        return;
    }
    auto* effect = qobject_cast<RowFadeEffect*>(graphicsEffect());
    if (!effect) {
        effect = new RowFadeEffect(this);
        setGraphicsEffect(effect);
    }
    effect->set(value, shift_);
}

void PortRowView::actionsChanged(bool animated) {
    refresh();
    if (animated) {
        animate();
    } else {
        spring_->stop();
        dim_ = killState().kind == KillState::Case::killing ? 0.4 : 1.0;
        applyOpacity();
    }
}

void PortRowView::openService() {
    if (!data_.service.url) return;
    if (canOpenService())
        openURL(*data_.service.url);
    else
        copyToClipboard(data_.service.url->toString(QUrl::FullyEncoded));
}

void PortRowView::openURL(const QUrl& url) {
    desktop_.openURL(url, [row = QPointer(this)](QString message) {
        if (row) row->showFailure(std::move(message));
    });
}

void PortRowView::copyToClipboard(const QString& text) {
    QGuiApplication::clipboard()->setText(text);
    const QString announcement = tr("Copied %1").arg(text);
    emit announced(announcement);
    actions_.copied(announcement);
}

void PortRowView::copyAddress() {
    if (data_.service.url)
        copyToClipboard(data_.service.url->toString(QUrl::FullyEncoded));
    else
        copyToClipboard(hostAndPort(data_.port));
}

void PortRowView::armConfirmation(bool force, bool fromKeyboard) {
    actions_.arm(force, !fromKeyboard);
    emit announced(data_.unit && !force
                       ? unitConfirmationText(*data_.unit)
                       : confirmationText(data_.port, data_.docker, data_.presentation, force));
}

void PortRowView::onKillControlClicked() {
    armConfirmation(false, !clickedByPointer_);
}

bool PortRowView::eventFilter(QObject* watched, QEvent* event) {
    // The click itself says whether Alt was held, and whether it was a click or a key (Space on a
    // button reached by Tab); the button's clicked signal says neither.
    if (watched == confirmButton_ || watched == killButton_) {
        if (event->type() == QEvent::MouseButtonRelease) {
            clickedByPointer_ = true;
            if (watched == confirmButton_) confirmModifiers_ = static_cast<QMouseEvent*>(event)->modifiers();
        } else if (event->type() == QEvent::KeyRelease) {
            clickedByPointer_ = false;
            if (watched == confirmButton_) confirmModifiers_ = {};
        }
    }
    return QWidget::eventFilter(watched, event);
}

void PortRowView::onConfirmClicked() {
    if (data_.docker && !actions_.forceArmed())
        performDockerAction(rowContainerAction(data_.docker->container));
    else if (data_.unit && !actions_.forceArmed() && !confirmModifiers_.testFlag(Qt::AltModifier))
        performUnitStop();
    else
        performKill(actions_.forceArmed() || confirmModifiers_.testFlag(Qt::AltModifier), !clickedByPointer_);
}

void PortRowView::performKill(bool force, bool fromKeyboard) {
    actions_.start();
    (void)runKill(this, data_.onKill, force, fromKeyboard);
}

void PortRowView::performUnitStop() {
    actions_.start();
    (void)runUnitStop(this, data_.onStopUnit, data_.unit->displayName());
}

QCoro::Task<> PortRowView::runUnitStop(QPointer<PortRowView> row, PortRowData::OnStopUnit onStop,
                                       QString name) {
    const auto result = co_await onStop();
    if (!row) co_return;
    if (result) {
        emit row->announced(tr("Stopped %1").arg(name));
        row->actions_.succeeded();
    } else
        row->showFailure(result.error());
}

void PortRowView::performDockerAction(const DockerAction& action) {
    actions_.start();
    (void)runDockerAction(this, data_.onDocker, action);
}

// The action runs to its end even when the row goes away meanwhile, which is how a successful kill ends.
QCoro::Task<> PortRowView::runKill(QPointer<PortRowView> row, PortRowData::OnKill onKill, bool force,
                                   bool fromKeyboard) {
    const KillResult result = co_await onKill(force);
    if (!row) co_return;
    if (result) {
        emit row->announced(tr("Ended %1").arg(rowName(row->data_.docker, row->data_.presentation)));
        row->actions_.succeeded();
    } else if (result.error().kind == KillError::Case::cancelled)
        row->actions_.cancelled();
    else
        row->showFailure(killFailureText(result.error(), fromKeyboard));
}

QCoro::Task<> PortRowView::runDockerAction(QPointer<PortRowView> row, PortRowData::OnDocker onDocker,
                                           DockerAction action) {
    const QString done = containerActionDone(action);
    const auto result = co_await onDocker(std::move(action));
    if (!row) co_return;
    if (result) {
        emit row->announced(done);
        row->actions_.succeeded();
    } else
        row->showFailure(result.error().description());
}

void PortRowView::showFailure(QString message) {
    const QString announcement = tr("%1: %2", "a failure announced: the row's name, what went wrong")
                                     .arg(rowName(data_.docker, data_.presentation), message);
    emit announced(announcement);
    actions_.failed(std::move(message), announcement);
}

QList<RowMenuItem> PortRowView::contextMenuItems(bool fromKeyboard) {
    // The menu's actions reach the row only while it exists (it is their receiver).
    RowCommands commands{[this](const QUrl& url) { openURL(url); },
                         [this](const QString& text) { copyToClipboard(text); },
                         desktop_.reveal,
                         desktop_.openFolder,
                         [this, fromKeyboard](bool force) { performKill(force, fromKeyboard); },
                         [this](const DockerAction& action) { performDockerAction(action); },
                         [this] { performUnitStop(); }};
    return rowMenuItems(data_, canOpenService(), QDir::homePath(), commands);
}

void PortRowView::contextMenuEvent(QContextMenuEvent* event) {
    showContextMenu(event->globalPos(), event->reason() == QContextMenuEvent::Keyboard);
}

void PortRowView::showContextMenu(const QPoint& globalPosition, bool fromKeyboard) {
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    for (const RowMenuItem& item : contextMenuItems(fromKeyboard)) {
        if (item.title.isEmpty())
            menu->addSeparator();
        else
            connect(menu->addAction(item.title), &QAction::triggered, this, item.run);
    }
    menu->popup(globalPosition);
    if (fromKeyboard) Accessibility::activateFirstItem(menu);
}

QString PortRowView::accessibleRowName() const {
    return rowSpokenName(data_.port, data_.docker, data_.presentation, data_.service.kind,
                         DesktopServices::currentUserName(), QDir::homePath());
}

QString PortRowView::accessibleRowDescription() const {
    const QString where = rowSpokenDescription(data_.port, data_.docker);
    // The failure line, with the way on it names, is heard with the row while it shows.
    if (killState().kind != KillState::Case::failed) return where;
    return tr("%1. %2", "a row's failure line, then its description").arg(killState().message, where);
}

void PortRowView::enterEvent(QEnterEvent*) {
    isHovering_ = true;
    QWidget::update();
}

void PortRowView::leaveEvent(QEvent*) {
    isHovering_ = false;
    QWidget::update();
}

void PortRowView::paintEvent(QPaintEvent*) {
    if (!data_.isSelected && !isHovering_) return;
    const bool dark = Theme::isDark();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(data_.isSelected ? Theme::selectionFill(dark) : Theme::hoverFill(dark));
    // The selection is told by its outline too: the fill alone is too faint against the panel to see.
    painter.setPen(data_.isSelected ? QPen(Theme::current().accent, 1.5) : Qt::NoPen);
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75), 12, 12);
}
