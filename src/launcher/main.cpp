#include "discovery/CompanionPath.h"

#include <cstdlib>
#include <cstring>

namespace {
bool isSet(const char* name) {
    const char* value = std::getenv(name);
    return value && *value;
}

// The tray and the snapshot are the desktop's program; the terminal's commands are the other's. Only a
// guess from the first argument: each of the two answers every command line as the other would (the
// terminal's hands the tray and the snapshot on, the desktop's runs the terminal's commands itself), so
// a wrong guess costs time and nothing else.
bool forTheDesktop(int argc, char** argv) {
    if (argc == 1)
        return isSet("DISPLAY") || isSet("WAYLAND_DISPLAY") || isSet("QT_QPA_PLATFORM") ||
               std::getenv("TIDEWELL_SNAPSHOT");
    return std::strcmp(argv[1], "--snapshot") == 0 || std::strncmp(argv[1], "--snapshot=", 11) == 0;
}
} // namespace

// `tidewell`, the command people type and the one the session starts. It loads no library beyond C's
// own and becomes one of the two programs that do the work: each of them loads Qt, and a start of the
// tray or a snapshot through the terminal's program loaded Qt Core twice.
int main(int argc, char** argv) {
    if (forTheDesktop(argc, argv)) return becomeCompanion("tidewell-desktop", TIDEWELL_DESKTOP_PROGRAM, argv);
    return becomeCompanion("tidewell-terminal", TIDEWELL_TERMINAL_PROGRAM, argv);
}
