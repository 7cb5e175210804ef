#pragma once

#include <QKeySequence>
#include <QMenu>
#include <functional>
#include <optional>

class PanelView;
class PortMonitor;

// The gear menu: launch at login, notifications, the two scan filters, the hidden processes, About
// and Quit. Built afresh each time it opens, so every item shows the current state. As the tray's
// menu it starts with "Show Ports": a user who finds only the menu still reaches the panel.
class SettingsMenu : public QMenu {
    Q_OBJECT
public:
    SettingsMenu(PortMonitor& monitor, PanelView& panel, QWidget* parent = nullptr);
    void rebuild();

    // Makes "Show Ports" the first entry, calling `open`.
    void offerShowPorts(std::function<void()> open);
    // The keys the desktop's shortcut service gave for opening the panel: shown beside "Show Ports",
    // or, when the service gave none, an entry that says so. Nothing while no service runs.
    void setGlobalShortcut(std::optional<QKeySequence> keys);

private:
    PortMonitor& monitor_;
    PanelView& panel_;
    std::function<void()> showPorts_;
    std::optional<QKeySequence> shortcut_;
};
