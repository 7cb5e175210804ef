/*
 * Turns key events of the panel's search field into actions on the panel before the field sees
 * them. Returning true swallows the event; returning false passes it on to the field, which is how
 * typing still works. What many keys do depends on whether a row is selected, so the same key may
 * act on the row or edit the text.
 */
#include "PanelKeys.h"

#include "Accessibility.h"
#include "PanelView.h"
#include "SettingsMenu.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLineEdit>

// The panel is the parent, so the filter needs no other owner.
PanelKeys::PanelKeys(PanelView& panel) : QObject(&panel), panel_(panel) {}

bool PanelKeys::eventFilter(QObject* watched, QEvent* event) {
    if (watched != panel_.search_) return false;
    if (event->type() == QEvent::ShortcutOverride) {
        // With a row selected, Ctrl+C comes here as a key press and copies its address, not the field's text.
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->matches(QKeySequence::Copy) && panel_.selectedID_) event->accept();
        return false;
    }
    // On X11 the Menu key also brings a context menu event after its key press: with a row selected it
    // is the row's menu (opened by the key press), not the field's edit menu.
    if (event->type() == QEvent::ContextMenu && panel_.selectedID_ &&
        static_cast<QContextMenuEvent*>(event)->reason() == QContextMenuEvent::Keyboard) {
        // An active popup means the key press has already opened the menu, which must not open
        // twice.
        if (!QApplication::activePopupWidget()) panel_.openSelectedRowMenu();
        return true;
    }
    if (event->type() != QEvent::KeyPress) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->matches(QKeySequence::Copy)) {
        // The action is enabled only with a selection; otherwise Ctrl+C is left to the field's own
        // text.
        if (!panel_.copyAddress_->isEnabled()) return false;
        panel_.copyAddress_->trigger();
        return true;
    }
    // Some tests below compare modifiers exactly, so a keypad flag would make them miss.
    const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
    const bool menuKey =
        key->key() == Qt::Key_Menu || (key->key() == Qt::Key_F10 && modifiers == Qt::ShiftModifier);
    if (menuKey && panel_.selectedID_) {
        panel_.openSelectedRowMenu();
        return true;
    }
    if ((key->key() == Qt::Key_F10 && modifiers == Qt::NoModifier) ||
        (key->key() == Qt::Key_S && modifiers == Qt::AltModifier)) {
        panel_.openSettingsMenu();
        Accessibility::activateFirstItem(panel_.settings_);
        return true;
    }
    if (key->key() == Qt::Key_F5 || (key->key() == Qt::Key_R && modifiers == Qt::ControlModifier)) {
        (void)panel_.monitor_.scan();
        return true;
    }
    switch (key->key()) {
    case Qt::Key_Down:
        panel_.moveSelection(+1);
        return true;
    case Qt::Key_Up:
        panel_.moveSelection(-1);
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (!panel_.selectedID_) return false;
        if (PortRowView* row = panel_.selectedRow()) row->openService();
        return true;
    // Each press takes back one step: with a row confirming and text in the search, the first ends
    // the confirmation, the second drops the selection, the third clears the text and the fourth
    // asks to dismiss the panel.
    case Qt::Key_Escape:
        if (PortRowView* row = panel_.selectedRow();
            row && row->killState().kind == KillState::Case::confirming) {
            row->endKeyboardConfirmation();
            return true;
        }
        if (panel_.selectedID_) {
            panel_.setSelectedID(std::nullopt);
            return true;
        }
        if (!panel_.monitor_.searchText().isEmpty()) {
            panel_.search_->clear();
            return true;
        }
        emit panel_.dismissRequested();
        return false;
    case Qt::Key_Backspace:
        // Without Ctrl or a selected row, Backspace still edits the search text.
        if (!modifiers.testFlag(Qt::ControlModifier) || !panel_.selectedID_) return false;
        if (PortRowView* row = panel_.selectedRow())
            row->killFromKeyboard(modifiers.testFlag(Qt::ShiftModifier));
        return true;
    default:
        return false;
    }
}
