#pragma once

class QCoreApplication;

// Runs the event loop until the program quits, from its Quit item or from a signal: SIGTERM (a
// session's logout, `kill`), SIGINT (Ctrl+C in a terminal) or SIGHUP (the terminal closed) end it the
// same way. Then every tool still running is ended with whatever it started, so nothing the program
// ran outlives it. Returns the loop's exit status.
int runUntilQuit(QCoreApplication& app);

// Ends the program with `status` once the event loop runs: a one-shot command (a listing, a snapshot)
// whose work needed no waiting finishes before the loop that exit() ends has started.
void exitWhenRunning(int status);
