#include "PanelView.h"

#include "Accessibility.h"
#include "CountBadge.h"
#include "CursorRest.h"
#include "EmptyState.h"
#include "PanelKeys.h"
#include "RefreshButton.h"
#include "SettingsMenu.h"
#include "Theme.h"
#include "platform/SymbolImages.h"

#include <QAccessible>
#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyleOptionToolButton>
#include <QStylePainter>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <utility>

namespace {
constexpr int panelWidth = 440;
constexpr int listMinimum = 56, listMaximum = 480;

// A menu button that shows its symbol alone, without the small arrow styles draw on a button with a
// menu. A style sheet did that, and was the one thing in the panel that made Qt parse and apply one.
class GearButton : public QToolButton {
public:
    using QToolButton::QToolButton;

protected:
    void paintEvent(QPaintEvent*) override {
        QStylePainter painter(this);
        QStyleOptionToolButton option;
        initStyleOption(&option);
        option.features &= ~QStyleOptionToolButton::HasMenu;
        painter.drawComplexControl(QStyle::CC_ToolButton, option);
    }
};
} // namespace

PanelView::PanelView(PortMonitor& monitor, RowDesktop desktop, QWidget* parent)
    : QWidget(parent), monitor_(monitor), desktop_(std::move(desktop)) {
    Accessibility::install();
    setFixedWidth(qRound(panelWidth * Theme::textScale()));
    setPalette(Theme::widgetPalette());
    const auto& palette = Theme::current();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    // Header: the title row and the search field.
    auto* header = new QVBoxLayout;
    header->setContentsMargins(14, 14, 14, 10);
    header->setSpacing(10);
    auto* titleRow = new QHBoxLayout;
    title_ = Theme::plainLabel(Theme::font(Theme::TextStyle::title3, QFont::Bold), this);
    title_->setText(tr("Ports"));
    Theme::setTextColor(title_, palette.primaryText);
    titleRow->addWidget(title_);
    titleRow->addStretch(1);
    badge_ = new CountBadge(this);
    titleRow->addWidget(badge_);
    refresh_ = new RefreshButton(this);
    refresh_->setFocusPolicy(Qt::NoFocus);
    connect(refresh_, &QToolButton::clicked, this, [this] { (void)monitor_.scan(); });
    titleRow->addWidget(refresh_);
    gear_ = new GearButton(this);
    gear_->setAutoRaise(true);
    gear_->setIcon(QIcon(
        Theme::tinted(symbolImage("gearshape"), QSize(16, 16), palette.primaryText, devicePixelRatioF())));
    gear_->setIconSize(QSize(16, 16));
    gear_->setPopupMode(QToolButton::InstantPopup);
    gear_->setAccessibleName(tr("Settings"));
    gear_->setToolTip(tr("Settings (F10)"));
    gear_->setFocusPolicy(Qt::NoFocus);
    titleRow->addWidget(gear_);
    header->addLayout(titleRow);

    search_ = new QLineEdit(this);
    search_->setPlaceholderText(tr("Search port, PID, process, folder…"));
    search_->setToolTip(tr(
        "↑ ↓ to select a row, Enter to open it, Ctrl+C to copy its address, Ctrl+Backspace twice to kill it "
        "(Ctrl+Shift+Backspace to force), Menu or Shift+F10 for its menu, F10 for settings, F5 to refresh, "
        "Esc to clear"));
    search_->setAccessibleName(tr("Search ports"));
    search_->setAccessibleDescription(search_->placeholderText());
    search_->setText(monitor_.searchText());
    search_->installEventFilter(new PanelKeys(*this));
    new CursorRest(search_);
    header->addWidget(search_);
    layout->addLayout(header);

    // Behind the search field: "Copy Address" on Ctrl+C, enabled only with a selection.
    copyAddress_ = new QAction(tr("Copy Address"), this);
    copyAddress_->setShortcut(QKeySequence::Copy);
    copyAddress_->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    copyAddress_->setEnabled(false);
    connect(copyAddress_, &QAction::triggered, this, [this] {
        if (PortRowView* row = selectedRow()) row->copyAddress();
    });
    addAction(copyAddress_);
    quit_ = new QAction(tr("Quit Tidewell"), this);
    quit_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    quit_->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(quit_, &QAction::triggered, qApp, &QCoreApplication::quit);
    addAction(quit_);

    settings_ = new SettingsMenu(monitor_, *this, this);
    gear_->setMenu(settings_);

    auto* divider = new QWidget(this);
    divider->setFixedHeight(1);
    QPalette line = divider->palette();
    line.setColor(QPalette::Window, palette.separator);
    divider->setPalette(line);
    divider->setAutoFillBackground(true);
    layout->addWidget(divider);

    errorLine_ = new QWidget(this);
    auto* errorLayout = new QHBoxLayout(errorLine_);
    errorLayout->setContentsMargins(14, 8, 14, 8);
    auto* errorIcon = new QLabel(errorLine_);
    errorIcon->setPixmap(Theme::tinted(symbolImage("exclamationmark.triangle.fill"), QSize(12, 12),
                                       palette.orange, devicePixelRatioF()));
    errorText_ = Theme::plainLabel(Theme::font(Theme::TextStyle::caption), errorLine_);
    errorText_->setWordWrap(true);
    Theme::setTextColor(errorText_, palette.orange);
    errorLayout->addWidget(errorIcon);
    errorLayout->addWidget(errorText_, 1);
    layout->addWidget(errorLine_);

    // Heard, not seen: a line a screen reader speaks for copies, confirmations, the ends of kills and an
    // empty list.
    announcement_ = new QLabel(this);
    announcement_->setObjectName(QStringLiteral("announcement"));
    announcement_->setFixedHeight(0);
    announcement_->hide(); // shown with its first message: an empty notification is spoken too
    layout->addWidget(announcement_);

    empty_ = new EmptyState(this);
    connect(empty_, &EmptyState::systemPortsRequested, this, [this] {
        monitor_.setShowSystemPorts(true);
        (void)monitor_.scan();
    });
    layout->addWidget(empty_);

    scroll_ = new QScrollArea(this);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The search field keeps the keyboard: a click in the list must not take it.
    scroll_->setFocusPolicy(Qt::NoFocus);
    scroll_->viewport()->setAutoFillBackground(false);
    rowsHost_ = new QWidget;
    rowsHost_->setObjectName(QStringLiteral("portList"));
    rowsHost_->setAccessibleName(tr("Listening ports"));
    rowsHost_->setAutoFillBackground(false);
    rowsHost_->installEventFilter(this);
    rowsLayout_ = new QVBoxLayout(rowsHost_);
    rowsLayout_->setContentsMargins(6, 6, 6, 6);
    rowsLayout_->setSpacing(2);
    rowsLayout_->setAlignment(Qt::AlignTop);
    scroll_->setWidget(rowsHost_);
    layout->addWidget(scroll_);
    // The scroll bar ends above the rounded bottom corner instead of under it.
    layout->addSpacing(int(Theme::panelCornerRadius));
    layout->addStretch(0);

    // One reload per published change, however many of the properties the panel shows it touched. A
    // closed panel catches up as it opens: rows built and kept current for no one were a third of what
    // the program cost with its panel closed while listeners came and went.
    connect(&monitor_, &PortMonitor::published, this, [this] {
        if (isVisible())
            reload();
        else
            stale_ = true;
    });
    connect(&monitor_, &PortMonitor::searchTextChanged, this, [this] {
        if (search_->text() != monitor_.searchText()) search_->setText(monitor_.searchText());
        setSelectedID(std::nullopt);
        reload();
    });
    connect(search_, &QLineEdit::textChanged, this,
            [this](const QString& text) { monitor_.setSearchText(text); });
    typingPause_.setSingleShot(true);
    typingPause_.setInterval(500);
    connect(search_, &QLineEdit::textEdited, &typingPause_, qOverload<>(&QTimer::start));
    connect(&typingPause_, &QTimer::timeout, this, &PanelView::announceResult);
    auto turning = [this] { refresh_->setTurning(monitor_.isScanning() && monitor_.isPanelVisible()); };
    connect(&monitor_, &PortMonitor::isScanningChanged, this, turning);
    connect(&monitor_, &PortMonitor::isPanelVisibleChanged, this, turning);
    reload();
}

std::unique_ptr<QWidget> PanelView::inWindow(PortMonitor& monitor, Qt::WindowFlags flags,
                                             RowDesktop desktop) {
    auto window = std::make_unique<QWidget>(nullptr, flags);
    auto* layout = new QVBoxLayout(window.get());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->addWidget(new PanelView(monitor, std::move(desktop), window.get()));
    return window;
}

PanelView::ListState PanelView::listState(bool finishedPass, bool failed, int totalCount, int visibleCount,
                                          bool searchEmpty) {
    if (visibleCount > 0) return ListState::rows;
    // An empty list before any pass has ended, or after one failed, says nothing about the machine.
    if (!finishedPass) return ListState::scanning;
    if (failed && totalCount == 0) return ListState::failed;
    // The test does not trim: a search of spaces that finds nothing is "No matches".
    return searchEmpty ? ListState::empty : ListState::noMatches;
}

QString PanelView::countBadgeText(int visibleCount, int totalCount, bool searching) {
    return searching ? tr("%1 of %2", "the count badge while searching: rows shown of all")
                           .arg(visibleCount)
                           .arg(totalCount)
                     : QString::number(totalCount);
}

std::optional<QString> PanelView::nextSelectionID(const std::optional<QString>& current, int delta,
                                                  const QStringList& ids) {
    if (ids.isEmpty()) return std::nullopt;
    const qsizetype index = current ? ids.indexOf(*current) : -1;
    if (index >= 0) return ids[std::clamp<qsizetype>(index + delta, 0, ids.size() - 1)];
    return delta < 1 ? ids.last() : ids.first();
}

void PanelView::moveSelection(int delta) {
    setSelectedID(nextSelectionID(selectedID_, delta, rowOrder_));
}

void PanelView::setSelectedID(std::optional<QString> id) {
    if (id == selectedID_) return;
    if (PortRowView* row = selectedRow()) row->endKeyboardConfirmation();
    selectedID_ = std::move(id);
    copyAddress_->setEnabled(selectedID_.has_value());
    refreshRows();
    if (selectedID_)
        if (PortRowView* row = rows_.value(*selectedID_)) {
            scroll_->ensureWidgetVisible(row, 0, 0);
            // As a list view tells of its current item: the row that the keys now act on.
            QAccessibleEvent focus(row, QAccessible::Focus);
            Accessibility::send(focus);
            QAccessibleEvent selection(row, QAccessible::Selection);
            Accessibility::send(selection);
        }
    if (!selectedID_ && isVisible() && focusWidget() == search_) {
        // The keys act on the field again: a screen reader left on a row that is no longer current (or no
        // longer there) would stop echoing what is typed.
        QAccessibleEvent focus(search_, QAccessible::Focus);
        Accessibility::send(focus);
    }
}

QString PanelView::emptyStateTitle() const {
    return empty_->isVisibleTo(this) ? empty_->title() : QString();
}

QString PanelView::emptyStateDescription() const {
    return empty_->isVisibleTo(this) ? empty_->description() : QString();
}

QCoro::Task<std::expected<void, DockerError>> PanelView::containerAction(QPointer<PortMonitor> monitor,
                                                                         DockerAction action) {
    if (!monitor) co_return std::unexpected(DockerError::failed(tr("The program is ending")));
    co_return co_await monitor->containerAction(std::move(action));
}

QCoro::Task<KillResult> PanelView::killThrough(QPointer<PortMonitor> monitor, ListeningPort port,
                                               bool force) {
    if (!monitor) co_return KillResult{};
    co_return co_await monitor->kill(std::move(port), force);
}

PortRowData PanelView::rowData(const ListeningPort& port) {
    PortRowData facts;
    facts.port = port;
    facts.service = monitor_.serviceFor(port);
    facts.docker = monitor_.dockerBinding(port);
    facts.presentation = presenter_.present(port, monitor_.details(port), facts.service.kind);
    QPointer<PortMonitor> monitor = &monitor_;
    QPointer<PanelView> panel = this;
    facts.onKill = [monitor, port](bool force) { return killThrough(monitor, port, force); };
    facts.onDocker = [monitor](DockerAction action) { return containerAction(monitor, std::move(action)); };
    facts.unit = monitor_.unit(port);
    facts.startedAgain = facts.unit && monitor_.wasStartedAgain(port);
    if (facts.unit)
        facts.onStopUnit = [monitor, unit = *facts.unit]() -> QCoro::Task<std::expected<void, QString>> {
            if (!monitor) co_return std::unexpected(tr("The program is ending"));
            co_return co_await monitor->stopUnitOf(unit);
        };
    if (facts.docker && facts.docker->container.project)
        facts.projectContainerCount = monitor_.containerCount(*facts.docker->container.project);
    facts.isSelected = selectedID_ == port.id();
    facts.onHide = [monitor, name = port.processName] {
        if (monitor) monitor->hideProcess(name);
    };
    return facts;
}

void PanelView::reload() {
    const QList<ListeningPort> ports = monitor_.filteredPorts();
    QStringList ids;
    QSet<QString> listed;
    for (const auto& port : ports) {
        ids << port.id();
        listed.insert(ids.back());
    }

    // Rows keep their identity (and their kill state) by port id; new ones slide in, gone ones slide out
    // in their old place and are removed once they have. Only a row in sight moves: in a closed panel or
    // scrolled out of view no one sees a slide, and under churn its frames are most of what the panel costs.
    const bool animate = populated_ && isVisible();
    QList<QWidget*> order;
    QList<PortRowView*> arrived;
    for (qsizetype place = 0; place < rowOrder_.size(); ++place) {
        const QString& id = rowOrder_[place];
        if (listed.contains(id)) continue;
        PortRowView* row = rows_.take(id);
        if (!row) continue;
        if (!animate || !inSight(row)) {
            rowsLayout_->removeWidget(row);
            row->deleteLater();
            continue;
        }
        leaving_.insert(row, place);
        row->slideOut([this, row] {
            leaving_.remove(row);
            rowsLayout_->removeWidget(row);
            row->deleteLater();
            updateHeights();
        });
    }
    for (qsizetype i = 0; i < ports.size(); ++i) {
        const ListeningPort& port = ports[i];
        PortRowView* row = rows_.value(ids[i]);
        if (row) {
            row->update(rowData(port));
        } else {
            row = new PortRowView(rowData(port), desktop_, rowsHost_);
            connect(row, &PortRowView::announced, this,
                    [this](const QString& text) { Accessibility::announce(announcement_, text); });
            rows_.insert(ids[i], row);
            arrived.append(row);
        }
        order.append(row);
    }
    for (auto it = leaving_.cbegin(); it != leaving_.cend(); ++it)
        order.insert(std::min<qsizetype>(it.value(), order.size()), it.key());
    for (qsizetype i = 0; i < order.size(); ++i) {
        // Only a row out of place is moved: re-inserting every row lays out the whole list on each pass.
        const QLayoutItem* placed = rowsLayout_->itemAt(int(i));
        if (!placed || placed->widget() != order[i]) rowsLayout_->insertWidget(int(i), order[i]);
        // A widget added to a shown parent shows itself only later; the heights are measured now.
        order[i]->show();
    }
    populated_ = true;
    rowOrder_ = ids;
    if (selectedID_ && !listed.contains(*selectedID_)) setSelectedID(std::nullopt);
    updateHeader();
    updateHeights();
    // Placed by the layout now, so it is known which of them the list shows.
    for (PortRowView* row : std::as_const(arrived))
        if (animate && inSight(row)) row->slideIn();
    emit reloaded();
}

bool PanelView::inSight(const QWidget* row) const {
    // The list scrolls by moving its host up inside the viewport.
    const int top = -rowsHost_->y();
    return row->geometry().bottom() >= top && row->y() < top + scroll_->viewport()->height();
}

void PanelView::refreshRows() {
    // Only the selection changes here; the rows keep the rest of what they know.
    for (auto it = rows_.cbegin(); it != rows_.cend(); ++it) {
        PortRowData facts = it.value()->data();
        facts.isSelected = selectedID_ == it.key();
        it.value()->update(std::move(facts));
    }
}

void PanelView::updateHeader() {
    const bool searching = !searchQuery(monitor_.searchText()).isEmpty();
    const int total = int(monitor_.ports().size());
    const ListState state = listState(monitor_.hasFinishedPass(), monitor_.lastError().has_value(), total,
                                      int(rowOrder_.size()), monitor_.searchText().isEmpty());
    badge_->setText(countBadgeText(int(rowOrder_.size()), total, searching));
    const QString shownOfAll = tr("%1 of %n ports shown", nullptr, total).arg(rowOrder_.size());
    Accessibility::setName(badge_, searching ? shownOfAll : listeningPortsText(total));
    // A count only where there is one: not while the first pass runs, nor when the last one failed.
    badge_->setVisible(state != ListState::scanning && state != ListState::failed);

    // The failed state shows the error itself; with rows the error line stands above them.
    errorLine_->setVisible(monitor_.lastError().has_value() && state != ListState::failed);
    errorText_->setText(monitor_.lastError().value_or(QString()));

    empty_->setVisible(state != ListState::rows);
    scroll_->setVisible(state == ListState::rows);
    const auto& palette = Theme::current();
    switch (state) {
    case ListState::rows:
        break;
    case ListState::scanning:
        empty_->setState("network", palette.secondaryText, tr("Scanning…"),
                         tr("Looking for services listening on TCP ports."));
        break;
    case ListState::failed:
        empty_->setState("exclamationmark.triangle.fill", palette.orange, tr("Could not list ports"),
                         monitor_.lastError().value_or(QString()));
        break;
    case ListState::empty:
        empty_->setState("network.slash", palette.secondaryText, tr("No listening services"),
                         tr("Nothing is listening on a TCP port right now."));
        break;
    case ListState::noMatches:
        // A port in use is never "no match": another user's listener is hidden, not absent.
        if (const QList<ListeningPort> held = monitor_.hiddenMatches(); !held.isEmpty()) {
            const HiddenMatchTexts texts = hiddenMatchTexts(held);
            empty_->setState("magnifyingglass", palette.secondaryText, texts.title, texts.description, true);
        } else {
            empty_->setState("magnifyingglass", palette.secondaryText, tr("No matches"),
                             tr("Try a different port or process name."));
        }
        break;
    }
    // What the list now says to a listener: nothing shown, whose the port is, or what the search found
    // (the one row, or how many). Said once for each change, not again on every pass after; while the
    // user types, when typing pauses, so that the echo of the next keys does not cut it off.
    if (state == ListState::empty || state == ListState::noMatches)
        result_ = empty_->title();
    else if (state == ListState::rows && searching)
        result_ = rowOrder_.size() == 1 && rows_.value(rowOrder_.first())
                      ? rows_.value(rowOrder_.first())->accessibleRowName()
                      : shownOfAll;
    else
        result_.clear();
    if (!typingPause_.isActive()) announceResult();
}

void PanelView::announceResult() {
    if (result_ == spokenResult_) return;
    spokenResult_ = result_;
    if (!result_.isEmpty() && isVisible()) Accessibility::announce(announcement_, result_);
}

void PanelView::updateHeights() {
    rowsLayout_->activate();
    listContentHeight_ = rowsHost_->sizeHint().height();
    scroll_->setFixedHeight(int(std::clamp<qreal>(listContentHeight_, listMinimum, listMaximum)));
    if (QWidget* window = this->window(); window && window != this) window->adjustSize();
    adjustSize();
}

bool PanelView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == rowsHost_) {
        // A row that grew or shrank (its failure line came or went) asks its list to lay out again; the
        // list's height follows once it has. A reload has measured its own rows already.
        if (event->type() == QEvent::LayoutRequest && !std::exchange(heightsQueued_, true))
            QMetaObject::invokeMethod(
                this,
                [this] {
                    heightsQueued_ = false;
                    if (rowsHost_->sizeHint().height() != listContentHeight_) updateHeights();
                },
                Qt::QueuedConnection);
        return false;
    }
    return QWidget::eventFilter(watched, event);
}

void PanelView::openSelectedRowMenu() {
    if (PortRowView* row = selectedRow())
        row->showContextMenu(row->mapToGlobal(QPoint(row->width() / 3, row->height() / 2)), true);
}

void PanelView::openSettingsMenu() {
    settings_->popup(gear_->mapToGlobal(QPoint(0, gear_->height())));
}

void PanelView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (std::exchange(stale_, false)) reload();
    monitor_.setIsPanelVisible(true);
    window()->activateWindow();
    search_->setFocus();
}

void PanelView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    for (PortRowView* row : std::as_const(rows_))
        row->endKeyboardConfirmation();
    monitor_.setIsPanelVisible(false);
}

void PanelView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Theme::current().windowBackground);
}
