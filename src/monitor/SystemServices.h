#pragma once

#include <QSet>
#include <QString>

// The processes an operating system starts by itself on TCP ports, left out while `hideSystemServices`
// is on (its stored key, "hideMacOSServices", kept its first name for the settings already stored).
// Names are as the scanner sees them: the kernel's process name, at most 15 characters.
const QSet<QString>& systemServiceNames();
