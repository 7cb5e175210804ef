#pragma once

#include "monitor/PortMonitor.h"

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <memory>

class QSystemTrayIcon;

// The application: the one PortMonitor for the life of the program, the tray icon with the number of
// listening ports, and the panel that drops down from it. Without a tray host the panel is an ordinary
// small window, so the program stays usable.
class TidewellApp : public QObject {
    Q_OBJECT
public:
    explicit TidewellApp(QObject* parent = nullptr);

    PortMonitor& monitor() const { return *monitor_; }
    QWidget* panelWindow() const { return window_.get(); }
    QSystemTrayIcon* trayIcon() const { return tray_; }

    void togglePanel();

    // Where the panel goes for a tray icon at `icon` (or the pointer at its centre) on a screen whose free
    // area is `area`: next to the icon, on the side away from the screen edge the tray is on, inside the
    // area, never over the icon's bar.
    static QPoint panelPosition(const QRect& icon, const QRect& area, const QSize& panel);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void updateTray();
    void placeWindow();

    std::unique_ptr<PortMonitor> monitor_;
    std::unique_ptr<QWidget> window_;
    QSystemTrayIcon* tray_ = nullptr;
    QString shownTip_;
};
