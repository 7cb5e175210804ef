#pragma once

#include "monitor/PortMonitor.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <memory>

class GlobalShortcut;
class QSystemTrayIcon;
class SettingsMenu;
class StatusNotifierItem;

// The application: the one PortMonitor for the life of the program, the tray item with the number of
// listening ports, and the panel that drops down from it. The tray host is watched for the whole life of
// the program: a StatusNotifierItem host when one runs, else an XEmbed tray on X11, else the panel is an
// ordinary small window, so the program stays usable. Never two of them, never none.
class TidewellApp : public QObject {
    Q_OBJECT
public:
    enum class Presence { window, statusItem, xembed };

    explicit TidewellApp(QObject* parent = nullptr);
    ~TidewellApp() override;

    PortMonitor& monitor() const { return *monitor_; }
    QWidget* panelWindow() const { return window_.get(); }
    StatusNotifierItem* statusItem() const { return item_; }
    SettingsMenu* trayMenu() const { return trayMenu_.get(); }
    Presence presence() const { return presence_; }

    // Opens or closes the drop-down; `anchor` is where the tray item is (the icon's rectangle, or an empty
    // one at the point where the host was clicked), the pointer when nothing says.
    void togglePanel(std::optional<QRect> anchor = std::nullopt);
    // Brings the panel up and gives it the keyboard, when another start of the program asks (a launcher,
    // a shortcut): open at the pointer if it was closed, raised if it was open.
    void showPanel();

    // Where the panel goes for a tray icon at `icon` on a screen whose free area is `area`: against the
    // icon, on the side away from the screen edge the tray is on, its corner at the icon's corner,
    // inside the area and never over the icon's bar. A click position is an empty rectangle at it.
    static QPoint panelPosition(const QRect& icon, const QRect& area, const QSize& panel);
    // `at` moved as little as it takes for `size` to fit inside `area` (its top left when it cannot).
    static QPoint inside(QPoint at, const QSize& size, const QRect& area);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void updateTray();
    void updatePresence();
    void placeWindow();
    void showWindowOnceListed();
    void showAwaitedWindow();
    void keepWindowOnScreen();
    void centreWindow();
    void showGlobalShortcut();
    bool xembedAvailable();
    void returnFreeMemory();

    std::unique_ptr<PortMonitor> monitor_;
    std::unique_ptr<QWidget> window_;
    std::unique_ptr<SettingsMenu> trayMenu_;
    StatusNotifierItem* item_ = nullptr;
    QSystemTrayIcon* tray_ = nullptr;
    GlobalShortcut* shortcut_ = nullptr;
    QTimer trayCheck_;
    QElapsedTimer sinceTrim_;
    Presence presence_ = Presence::window;
    bool decided_ = false; // false while a watcher's answer is awaited at start
    bool placed_ = false;  // the window has its first form
    bool awaitingList_ = false; // the window is shown once the first pass has ended
    std::optional<bool> qtTrayUsesDBus_;
    QRect anchor_;
    QString shownTip_;
};
