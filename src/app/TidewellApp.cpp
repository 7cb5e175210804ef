#include "TidewellApp.h"

#include "ProductionMonitor.h"
#include "platform/DesktopNotifier.h"
#include "platform/GlobalShortcut.h"
#include "platform/StatusNotifierItem.h"
#include "platform/SymbolImages.h"
#include "ui/PanelView.h"
#include "ui/SettingsMenu.h"
#include "ui/StatusBarLabel.h"

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QSettings>
#include <QSystemTrayIcon>
#include <malloc.h>

using namespace std::chrono_literals;

TidewellApp::TidewellApp(QObject* parent)
    : QObject(parent), monitor_(productionMonitor(std::make_unique<QSettings>(QStringLiteral("Tidewell"),
                                                                              QStringLiteral("Tidewell")))) {
    DesktopNotifier::shared().setDelegate(monitor_->responder());
    DesktopNotifier::shared().setCategories(notificationCategories());
    monitor_->start();
    window_ = PanelView::inWindow(*monitor_, Qt::Window);
    window_->setWindowTitle(QStringLiteral("Tidewell"));
    // The application's own coloured tile: a taskbar or window switcher may be dark or light.
    loadAppArtwork();
    window_->setWindowIcon(QIcon(QStringLiteral(":/app/tidewell.svg")));
    // The drop-down closes when it loses the keyboard, as a menu would, and stays against its icon.
    window_->installEventFilter(this);
    auto* panel = window_->findChild<PanelView*>();
    connect(panel, &PanelView::dismissRequested, this, [this] {
        if (presence_ != Presence::window) window_->hide();
    });

    trayMenu_ = std::make_unique<SettingsMenu>(*monitor_, *panel);
    trayMenu_->offerShowPorts([this] { showPanel(); });
    shortcut_ = new GlobalShortcut(QDBusConnection::sessionBus(), this);
    connect(shortcut_, &GlobalShortcut::pressed, this, &TidewellApp::showPanel);
    connect(shortcut_, &GlobalShortcut::keysChanged, this, &TidewellApp::showGlobalShortcut);
    item_ = new StatusNotifierItem(trayMenu_.get(), QDBusConnection::sessionBus(), this);
    connect(item_, &StatusNotifierItem::shownChanged, this, &TidewellApp::updatePresence);
    connect(item_, &StatusNotifierItem::activated, this, [this](QPoint at) {
        togglePanel(at.isNull() ? std::nullopt : std::optional(QRect(at, QSize(0, 0))));
    });
    connect(monitor_.get(), &PortMonitor::published, this, &TidewellApp::updateTray);
    connect(monitor_.get(), &PortMonitor::published, this, &TidewellApp::showAwaitedWindow);
    connect(monitor_.get(), &PortMonitor::published, this, &TidewellApp::returnFreeMemory);
    updateTray();

    // An XEmbed tray announces itself only to those who ask; a look every few seconds is enough to
    // follow a panel that starts late or restarts.
    trayCheck_.setInterval(3s);
    connect(&trayCheck_, &QTimer::timeout, this, &TidewellApp::updatePresence);
    trayCheck_.start();

    // A watcher that runs now answers the item's registration in moments; deciding before that would
    // flash the window at every login.
    if (StatusNotifierItem::watcherRunning(QDBusConnection::sessionBus()))
        QTimer::singleShot(2s, this, [this] {
            decided_ = true;
            updatePresence();
        });
    else
        decided_ = true;
    updatePresence();
}

TidewellApp::~TidewellApp() {
    // The tray items go before the menu they show and the window they open.
    delete tray_;
    delete item_;
}

bool TidewellApp::xembedAvailable() {
    // Qt's own tray class speaks StatusNotifierItem instead when a watcher ran the first time it was
    // asked; that item is ours to run, so Qt's class is used only for XEmbed.
    if (!qtTrayUsesDBus_) qtTrayUsesDBus_ = StatusNotifierItem::watcherRunning(QDBusConnection::sessionBus());
    return !*qtTrayUsesDBus_ && QGuiApplication::platformName() == u"xcb" &&
           QSystemTrayIcon::isSystemTrayAvailable();
}

void TidewellApp::updatePresence() {
    if (!decided_) return;
    const Presence next = item_->isShown()    ? Presence::statusItem
                          : xembedAvailable() ? Presence::xembed
                                              : Presence::window;
    if (next == Presence::xembed && !tray_) {
        tray_ = new QSystemTrayIcon(this);
        tray_->setContextMenu(trayMenu_.get());
        connect(tray_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
            if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick)
                togglePanel(tray_->geometry());
        });
        shownTip_.clear();
        updateTray();
    }
    if (tray_) tray_->setVisible(next == Presence::xembed);
    if (next == presence_ && placed_) return;
    presence_ = next;
    const bool wasPlaced = std::exchange(placed_, true);
    const bool dropDown = next != Presence::window;
    window_->setWindowFlags(dropDown ? Qt::Tool | Qt::FramelessWindowHint : Qt::Window);
    if (dropDown) {
        window_->hide();
        return;
    }
    // A drop-down that becomes a window (its tray went) gains a title bar: at its place against the
    // tray, that would hang past the screen's edge. It moves to the middle of its screen instead.
    if (wasPlaced) centreWindow();
    showWindowOnceListed();
}

void TidewellApp::centreWindow() {
    const QScreen* screen = window_->screen() ? window_->screen() : QGuiApplication::primaryScreen();
    if (!screen) return;
    const QRect area = screen->availableGeometry();
    window_->adjustSize();
    const QSize size = window_->size();
    window_->move(inside(area.center() - QPoint(size.width() / 2, size.height() / 2), size, area));
}

void TidewellApp::showWindowOnceListed() {
    // Shown before the first pass ends, the window would grow by its rows a moment later, and where the
    // compositor places windows (Wayland) its foot would end below the screen. It is shown at the height
    // it keeps, or after two seconds with what it has.
    if (monitor_->hasFinishedPass()) {
        window_->show();
        return;
    }
    awaitingList_ = true;
    QTimer::singleShot(2s, this, &TidewellApp::showAwaitedWindow);
}

void TidewellApp::showAwaitedWindow() {
    if (std::exchange(awaitingList_, false) && presence_ == Presence::window) window_->show();
}

void TidewellApp::keepWindowOnScreen() {
    const QScreen* screen = window_->screen();
    if (!screen) return;
    // The frame's extent around the window's own geometry, which is what move() places.
    const QRect frame = window_->frameGeometry();
    const QPoint at = inside(frame.topLeft(), frame.size(), screen->availableGeometry());
    if (at != frame.topLeft()) window_->move(window_->pos() + (at - frame.topLeft()));
}

void TidewellApp::showGlobalShortcut() {
    trayMenu_->setGlobalShortcut(shortcut_->keys());
    window_->findChild<PanelView*>()->settingsMenu()->setGlobalShortcut(shortcut_->keys());
}

void TidewellApp::returnFreeMemory() {
    // glibc keeps what each thread's arena has freed; with the passes' worker threads and the open
    // panel's rows coming and going under churn, that grew by 5 MiB in an hour. Handed back every 10 s,
    // the open panel stayed at 44–45 MiB for half an hour where it grew to 48–49 (docs/reliability.md).
    if (sinceTrim_.isValid() && sinceTrim_.elapsed() < 10000) return;
    sinceTrim_.start();
    ::malloc_trim(0);
}

void TidewellApp::updateTray() {
    const int count = int(monitor_->ports().size());
    // No count before a pass has ended, and the error instead of a 0 that would not be true.
    const bool known = monitor_->hasFinishedPass() && !(count == 0 && monitor_->lastError());
    QString tip = known                   ? StatusBarLabel::statusAccessibilityText(count)
                  : monitor_->lastError() ? tr("Tidewell: could not list ports")
                                          : tr("Tidewell: scanning…");
    if (tip == shownTip_) return;
    shownTip_ = tip;
    window_->setWindowTitle(known ? QStringLiteral("Tidewell — %1").arg(count) : QStringLiteral("Tidewell"));
    const QIcon icon = StatusBarLabel::trayIcon(known ? std::optional(count) : std::nullopt);
    item_->setIcon(icon);
    item_->setToolTip(QStringLiteral("Tidewell"), tip);
    if (tray_) {
        tray_->setIcon(icon);
        tray_->setToolTip(tip);
    }
}

void TidewellApp::togglePanel(std::optional<QRect> anchor) {
    if (window_->isVisible()) {
        window_->hide();
        return;
    }
    anchor_ = anchor.value_or(QRect(QCursor::pos(), QSize(0, 0)));
    placeWindow();
    window_->show();
    window_->raise();
    window_->activateWindow();
}

void TidewellApp::showPanel() {
    // Without a tray the window shows itself once the first pass has ended.
    if (awaitingList_) return;
    if (presence_ != Presence::window && !window_->isVisible()) {
        togglePanel();
        return;
    }
    window_->showNormal();
    window_->raise();
    window_->activateWindow();
}

void TidewellApp::placeWindow() {
    window_->adjustSize();
    const QScreen* screen = QGuiApplication::screenAt(anchor_.topLeft());
    if (!screen) screen = QGuiApplication::primaryScreen();
    if (!screen) return;
    window_->move(panelPosition(anchor_, screen->availableGeometry(), window_->size()));
}

QPoint TidewellApp::panelPosition(const QRect& icon, const QRect& area, const QSize& panel) {
    // Below an icon in the upper half of the screen, above one in the lower half; a bar that reserves
    // no space leaves the icon inside the free area, so the icon's own edge bounds the panel too.
    const QPoint centre = icon.topLeft() + QPoint(icon.width() / 2, icon.height() / 2);
    const bool below = centre.y() < area.center().y();
    const bool leftwards = centre.x() > area.center().x();
    int y = below ? std::max(area.top(), icon.top() + icon.height())
                  : std::min(area.bottom() + 1, icon.top()) - panel.height();
    int x = leftwards ? icon.left() + icon.width() - panel.width() : icon.left();
    return inside({x, y}, panel, area);
}

QPoint TidewellApp::inside(QPoint at, const QSize& size, const QRect& area) {
    return {std::clamp(at.x(), area.left(), std::max(area.left(), area.right() + 1 - size.width())),
            std::clamp(at.y(), area.top(), std::max(area.top(), area.bottom() + 1 - size.height()))};
}

bool TidewellApp::eventFilter(QObject* watched, QEvent* event) {
    // Without a tray the window is the only way back to the program: closing it quits, however many
    // trays came and went before. (Qt's "last window closed" rule loses track once the window has been
    // a tool window.)
    if (watched == window_.get() && presence_ == Presence::window && event->type() == QEvent::Close) {
        QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        return false;
    }
    // Rows that arrive grow the window downwards; it moves up as far as it must to stay on the screen.
    // (Where the compositor places windows, Wayland, it cannot be moved: there it is shown at its height.)
    if (watched == window_.get() && presence_ == Presence::window && event->type() == QEvent::Resize &&
        window_->isVisible())
        keepWindowOnScreen();
    if (watched == window_.get() && presence_ != Presence::window && window_->isVisible()) {
        if (event->type() == QEvent::WindowDeactivate) {
            // Leave it open while one of its own menus or dialogs has the focus.
            if (!QApplication::activePopupWidget() && !QApplication::activeModalWidget()) window_->hide();
        } else if (event->type() == QEvent::Resize) {
            // Rows that arrive grow it: it stays against its icon and on the screen.
            placeWindow();
        }
    }
    return QObject::eventFilter(watched, event);
}
