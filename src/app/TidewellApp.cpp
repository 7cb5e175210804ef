#include "TidewellApp.h"

#include "ui/PanelView.h"
#include "ui/StatusBarLabel.h"
#include "ui/Theme.h"

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QSettings>
#include <QSystemTrayIcon>

TidewellApp::TidewellApp(QObject* parent)
    : QObject(parent),
      monitor_(std::make_unique<PortMonitor>(
          std::make_unique<QSettings>(QStringLiteral("Tidewell"), QStringLiteral("Tidewell")), true)) {
    const bool hasTray = QSystemTrayIcon::isSystemTrayAvailable();
    window_ = PanelView::inWindow(*monitor_, hasTray ? Qt::Tool | Qt::FramelessWindowHint : Qt::Window);
    window_->setWindowTitle(QStringLiteral("Tidewell"));
    window_->setWindowIcon(StatusBarLabel::menuBarIcon());

    connect(monitor_.get(), &PortMonitor::published, this, &TidewellApp::updateTray);
    if (hasTray) {
        tray_ = new QSystemTrayIcon(this);
        connect(tray_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
            if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick) togglePanel();
        });
        // The drop-down closes when it loses the keyboard, as a menu would.
        window_->installEventFilter(this);
        updateTray();
        tray_->show();
    } else {
        QApplication::setQuitOnLastWindowClosed(true);
        updateTray();
        window_->show();
    }
}

void TidewellApp::updateTray() {
    const int count = int(monitor_->ports().size());
    // No count before a pass has ended, and the error instead of a 0 that would not be true.
    const bool known = monitor_->hasFinishedPass() && !(count == 0 && monitor_->lastError());
    QString tip = known                   ? StatusBarLabel::statusAccessibilityText(count)
                  : monitor_->lastError() ? QStringLiteral("Tidewell: could not list ports")
                                          : QStringLiteral("Tidewell: scanning…");
    if (tip == shownTip_) return;
    shownTip_ = tip;
    if (!tray_) {
        window_->setWindowTitle(known ? QStringLiteral("Tidewell — %1").arg(count)
                                      : QStringLiteral("Tidewell"));
        return;
    }
    tray_->setIcon(StatusBarLabel::trayIcon(known ? std::optional(count) : std::nullopt));
    tray_->setToolTip(tip);
}

void TidewellApp::togglePanel() {
    if (window_->isVisible()) {
        window_->hide();
        return;
    }
    placeWindow();
    window_->show();
    window_->raise();
    window_->activateWindow();
}

void TidewellApp::placeWindow() {
    window_->adjustSize();
    const QRect icon = tray_ ? tray_->geometry() : QRect();
    const QRect anchor = icon.isValid() ? icon : QRect(QCursor::pos(), QSize(1, 1));
    const QScreen* screen = QGuiApplication::screenAt(anchor.center());
    if (!screen) screen = QGuiApplication::primaryScreen();
    if (!screen) return;
    window_->move(panelPosition(anchor, screen->availableGeometry(), window_->size()));
}

QPoint TidewellApp::panelPosition(const QRect& icon, const QRect& area, const QSize& panel) {
    // Below an icon in the upper half of the screen, above one in the lower half; a bar that reserves
    // no space leaves the icon inside the free area, so the icon's own edge bounds the panel too.
    const bool below = icon.center().y() < area.center().y();
    int y = below ? std::max(area.top(), icon.bottom() + 1)
                  : std::min(area.bottom() + 1, icon.top()) - panel.height();
    y = std::clamp(y, area.top(), std::max(area.top(), area.bottom() + 1 - panel.height()));
    const int x = std::clamp(icon.center().x() - panel.width() / 2, area.left(),
                             std::max(area.left(), area.right() + 1 - panel.width()));
    return {x, y};
}

bool TidewellApp::eventFilter(QObject* watched, QEvent* event) {
    if (watched == window_.get() && event->type() == QEvent::WindowDeactivate && window_->isVisible()) {
        // Leave it open while one of its own menus or dialogs has the focus.
        if (!QApplication::activePopupWidget() && !QApplication::activeModalWidget()) window_->hide();
    }
    return QObject::eventFilter(watched, event);
}
