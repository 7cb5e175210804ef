#pragma once

#include <QIcon>
#include <QString>

// The symbol images the interface names (globe, network, gearshape, …), drawn from the bundled icon
// set. They are masks: only their shape counts, and views tint them when drawing. A name without an
// image gives a null icon.
QIcon symbolImage(const QString& symbolName);

// Makes the program's own artwork (":/app/…": the tray mark, the application icon) readable.
void loadAppArtwork();
