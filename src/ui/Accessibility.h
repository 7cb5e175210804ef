#pragma once

#include <QString>

class QAccessibleEvent;
class QObject;

// What screen readers get from the panel's own widgets: the painted labels (count badge, kind chip,
// elided texts) as labels with their text, each row as a list item with a name and a selected state,
// the rows' holder as a list, and the announcement line as a status line. Installed once.
namespace Accessibility {

void install();

// Sends an event to the screen reader (Qt passes it on only while one listens) and to the listener, if
// one is set: tests hear the panel through it on platforms without accessibility.
void send(QAccessibleEvent& event);
using Listener = void (*)(QAccessibleEvent* event);
void setListener(Listener listener);

// An announcement for listeners (Qt 6.4 has no announcement event): `line` takes the text and an alert
// goes out for it.
void announce(QObject* line, const QString& text);

} // namespace Accessibility
