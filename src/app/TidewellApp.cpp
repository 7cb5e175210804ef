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

    connect(monitor_.get(), &PortMonitor::portsChanged, this, &TidewellApp::updateTray);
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
    if (count == shownCount_) return;
    shownCount_ = count;
    const QString text = StatusBarLabel::statusAccessibilityText(count);
    if (!tray_) {
        window_->setWindowTitle(QStringLiteral("Tidewell — %1").arg(count));
        return;
    }
    QIcon icon;
    if (const auto image = StatusBarLabel::statusImage(count)) {
        // Trays here do not tint: the template is drawn in the text colour so it reads on light and dark
        // bars.
        icon = QIcon(QPixmap::fromImage(Theme::tinted(*image, Theme::current().primaryText)));
    } else {
        icon = StatusBarLabel::menuBarIcon();
    }
    tray_->setIcon(icon);
    tray_->setToolTip(text);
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
    const QPoint anchor = icon.isValid() ? icon.center() : QCursor::pos();
    const QScreen* screen = QGuiApplication::screenAt(anchor);
    if (!screen) screen = QGuiApplication::primaryScreen();
    if (!screen) return;
    const QRect area = screen->availableGeometry();
    const QSize size = window_->size();
    // Below the icon when the tray is at the top of the screen, above it otherwise.
    const int y = anchor.y() < area.center().y() ? area.top() : area.bottom() - size.height();
    const int x = std::clamp(anchor.x() - size.width() / 2, area.left(), area.right() - size.width());
    window_->move(x, y);
}

bool TidewellApp::eventFilter(QObject* watched, QEvent* event) {
    if (watched == window_.get() && event->type() == QEvent::WindowDeactivate && window_->isVisible()) {
        // Leave it open while one of its own menus or dialogs has the focus.
        if (!QApplication::activePopupWidget() && !QApplication::activeModalWidget()) window_->hide();
    }
    return QObject::eventFilter(watched, event);
}
