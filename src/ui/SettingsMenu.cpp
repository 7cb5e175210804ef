/*
 * Builds the menu's entries from the monitor's settings and the login item, and sends each choice
 * straight back to them. The constructor, both setters and the menu's opening all lead to one full
 * rebuild, so no entry is ever updated in place. The three listing switches and the hidden-process
 * entries store their new value first and then ask the monitor for a scan.
 */
#include "SettingsMenu.h"

#include "AboutDialog.h"
#include "PanelView.h"
#include "monitor/PortMonitor.h"
#include "monitor/SettingsValues.h"
#include "platform/LoginItem.h"

#include <QApplication>

namespace {
// The tick is set before the caller connects to toggled, so building the menu never runs a
// handler; only a later change does.
QAction* toggle(QMenu* menu, const QString& title, bool checked) {
    QAction* action = menu->addAction(title);
    action->setCheckable(true);
    action->setChecked(checked);
    return action;
}
} // namespace

SettingsMenu::SettingsMenu(PortMonitor& monitor, PanelView& panel, QWidget* parent)
    : QMenu(parent), monitor_(monitor), panel_(panel) {
    connect(this, &QMenu::aboutToShow, this, &SettingsMenu::rebuild);
    rebuild();
}

// An empty function takes the entry away again, since the rebuild tests whether there is one to
// call.
void SettingsMenu::offerShowPorts(std::function<void()> open) {
    showPorts_ = std::move(open);
    rebuild();
}

void SettingsMenu::setGlobalShortcut(std::optional<QKeySequence> keys) {
    shortcut_ = std::move(keys);
    rebuild();
}

void SettingsMenu::rebuild() {
    clear();
    PortMonitor* monitor = &monitor_;
    // Captures the pointer by value because the handlers outlive this call; the monitor must
    // outlive the menu.
    auto rescan = [monitor] { (void)monitor->scan(); };

    if (showPorts_) {
        QAction* show = addAction(tr("Show Ports"));
        // Shown beside the entry only: the desktop's service takes the key, not this menu.
        if (shortcut_) show->setShortcut(*shortcut_);
        show->setShortcutContext(Qt::WidgetShortcut);
        connect(show, &QAction::triggered, this, showPorts_);
    }
    // Unset keys add nothing, an empty sequence adds the disabled hint, and a real one appears
    // beside the entry above.
    const bool noKeys = shortcut_ && shortcut_->isEmpty();
    if (noKeys) addAction(tr("Shortcut: none — set one in System Settings › Shortcuts"))->setEnabled(false);
    if (showPorts_ || noKeys) addSeparator();

    // The request's outcome is not read here: the tick stays as clicked until the next rebuild
    // asks for the actual state.
    connect(toggle(this, tr("Launch at Login"), LoginItem::isEnabled()), &QAction::toggled, this,
            [](bool on) { LoginItem::request(on); });

    // With no stored value the switch starts off.
    const bool notify = readBool(monitor_.defaults(), QStringLiteral("notifyOnNewPorts")).value_or(false);
    connect(toggle(this, tr("Notify on new ports"), notify), &QAction::toggled, this, [monitor](bool on) {
        // Desktop notification services need no permission request.
        monitor->defaults().setValue(QStringLiteral("notifyOnNewPorts"), on);
    });
    connect(toggle(this, tr("Show system ports"), monitor_.showSystemPorts()), &QAction::toggled, this,
            [monitor, rescan](bool on) {
                monitor->setShowSystemPorts(on);
                rescan();
            });
    connect(toggle(this, tr("Show UDP listeners"), monitor_.showUDPListeners()), &QAction::toggled, this,
            [monitor, rescan](bool on) {
                monitor->setShowUDPListeners(on);
                rescan();
            });
    connect(toggle(this, tr("Hide system services"), monitor_.hideSystemServices()), &QAction::toggled, this,
            [monitor, rescan](bool on) {
                monitor->setHideSystemServices(on);
                rescan();
            });

    const QSet<QString> hidden = monitor_.hiddenProcessNames();
    if (!hidden.isEmpty()) {
        QMenu* submenu = addMenu(tr("Hidden Processes (%1)").arg(hidden.size()));
        QStringList names = hidden.values();
        // A QSet has no fixed order, so without sorting the names could change places between
        // openings.
        names.sort();
        for (const QString& name : names)
            connect(submenu->addAction(tr("Show %1").arg(name)), &QAction::triggered, this,
                    [monitor, name, rescan] {
                        // Reads the set again at the click instead of using the one from the
                        // rebuild, so names hidden or shown since then are kept as they are.
                        QSet<QString> remaining = monitor->hiddenProcessNames();
                        remaining.remove(name);
                        monitor->setHiddenProcessNames(remaining);
                        rescan();
                    });
        submenu->addSeparator();
        connect(submenu->addAction(tr("Show All")), &QAction::triggered, this, [monitor, rescan] {
            monitor->setHiddenProcessNames({});
            rescan();
        });
    }

    addSeparator();
    connect(addAction(tr("About Tidewell")), &QAction::triggered, this, [] {
        auto* about = new AboutDialog;
        about->show();
        about->raise();
        about->activateWindow();
    });
    // The panel's own action, not a copy, so its text, state and handler stay the panel's.
    addAction(panel_.quitAction());
}
