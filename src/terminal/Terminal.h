#pragma once

#include <optional>

// Names the application for its settings and its --version.
void nameTheApplication();

// Whether a window system may be reached: a display, or a platform named for Qt.
bool hasDisplay();

// What the program does where no desktop is needed: the terminal's commands, a mistake in the options,
// and the word that there is no desktop to live in. Nothing where the desktop's program must run: its
// tray, or a snapshot.
std::optional<int> runWithoutDesktop(int argc, char** argv);
