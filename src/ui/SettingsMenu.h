#pragma once

#include <QMenu>

class PanelView;
class PortMonitor;

// The gear menu: launch at login, notifications, the two scan filters, the hidden processes, About
// and Quit. Built afresh each time it opens, so every item shows the current state.
class SettingsMenu : public QMenu {
    Q_OBJECT
public:
    SettingsMenu(PortMonitor& monitor, PanelView& panel, QWidget* parent = nullptr);
    void rebuild();

private:
    PortMonitor& monitor_;
    PanelView& panel_;
};
