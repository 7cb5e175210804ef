#pragma once

#include "monitor/PortMonitor.h"

#include <QObject>
#include <QPointer>
#include <memory>

class PanelView;
class QSystemTrayIcon;
class QWidget;

// The application: the one PortMonitor for the life of the program, the tray icon with the number of
// listening ports, and the panel that drops down from it. Without a tray host the panel is an ordinary
// small window, so the program stays usable.
class TidewellApp : public QObject {
    Q_OBJECT
public:
    explicit TidewellApp(QObject* parent = nullptr);
    ~TidewellApp() override;

    PortMonitor& monitor() const { return *monitor_; }
    QWidget* panelWindow() const { return window_; }
    QSystemTrayIcon* trayIcon() const { return tray_; }

    void togglePanel();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void updateTray();
    void placeWindow();

    std::unique_ptr<PortMonitor> monitor_;
    QWidget* window_ = nullptr;
    PanelView* panel_ = nullptr;
    QSystemTrayIcon* tray_ = nullptr;
    int shownCount_ = -1;
};
