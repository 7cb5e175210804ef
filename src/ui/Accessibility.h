#pragma once

#include <QString>

class QAccessibleEvent;
class QLabel;
class QMenu;
class QWidget;

// What screen readers get from the panel's own widgets: the painted labels (count badge, kind chip,
// elided texts) as labels, each row as a list item with a name and a selected state, and the rows'
// holder as a list. Installed once.
namespace Accessibility {

void install();

// Names a widget, only when the name changes: every naming is an event a screen reader hears, and
// views set their names again on every refresh.
void setName(QWidget* widget, const QString& name);

// A control's help: its tooltip, shown exactly as written, and the same words as plain text for a
// screen reader, which would otherwise read the tooltip's markup as its description.
void setHelp(QWidget* widget, const QString& text);

// Sends an event to the screen reader (Qt passes it on only while one listens) and to the listener, if
// one is set: tests hear the panel through it on platforms without accessibility.
void send(QAccessibleEvent& event);
using Listener = void (*)(QAccessibleEvent* event);
void setListener(Listener listener);

// A menu opened from the keyboard starts on its first item: opened with none active, nothing is spoken.
void activateFirstItem(QMenu* menu);

// An announcement for listeners (Qt 6.4 has no announcement event): `line`, a notification to screen
// readers, takes the text and appears afresh.
void announce(QLabel* line, const QString& text);

} // namespace Accessibility
