#pragma once

#include <QObject>

class PanelView;

// The keys of the panel, heard in its search field, which keeps the keyboard: arrows move the selection,
// Return opens, Ctrl+C copies, Ctrl+Backspace kills after a second press, Menu or Shift+F10 opens the row's
// menu, F10 the settings, F5 scans again, Escape steps back (the confirmation, the selection, the search,
// then the panel). Typing goes on to the field.
class PanelKeys : public QObject {
    Q_OBJECT
public:
    explicit PanelKeys(PanelView& panel);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    PanelView& panel_;
};
