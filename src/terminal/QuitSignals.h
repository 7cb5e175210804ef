#pragma once

class QCoreApplication;

// Runs the event loop until the program quits, from its Quit item or from a signal: SIGTERM (a
// session's logout, `kill`), SIGINT (Ctrl+C in a terminal) or SIGHUP (the terminal closed) end it the
// same way. Then every tool still running is ended with whatever it started, so nothing the program
// ran outlives it. Returns the loop's exit status.
int runUntilQuit(QCoreApplication& app);

// Ends the program with `status` once the event loop runs: a one-shot command (a listing, a kill)
// whose work needed no waiting finishes before the loop that exit() ends has started.
void exitWhenRunning(int status);

// Ends the program now with `status`: every tool still running is ended and what was printed is
// flushed, and nothing else is taken apart. For a one-shot program whose work is done (a snapshot),
// taking its widgets and the toolkit apart would cost a twentieth of its time and save nothing.
[[noreturn]] void endNow(int status);
