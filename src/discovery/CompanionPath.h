#pragma once

#include <climits>

// Another program of Tidewell's: beside this one when it is there and can be run (a build folder), at
// `installed` otherwise. Plain C: the launcher, which loads no library beyond C's own, finds its two
// programs with it.
void companionPath(const char* name, const char* installed, char (&path)[PATH_MAX]);
