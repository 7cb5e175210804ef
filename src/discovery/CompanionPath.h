#pragma once

#include <climits>

// Another program of Tidewell's: beside this one when it is there and can be run (a build folder), at
// `installed` otherwise. Plain C: the launcher, which loads no library beyond C's own, finds its two
// programs with it.
void companionPath(const char* name, const char* installed, char (&path)[PATH_MAX]);

// Becomes that program, with the same arguments and environment. Returns only when it cannot be
// started, with status 1, having said why on standard error.
int becomeCompanion(const char* name, const char* installed, char** argv);
