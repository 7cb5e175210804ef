#include "Terminal.h"
#include "discovery/CompanionPath.h"

// `tidewell-terminal`, which `tidewell` becomes for the terminal's commands: they run here, with Qt Core
// alone. The tray and the snapshot are the desktop's program, which this one becomes in turn.
int main(int argc, char** argv) {
    if (const auto status = runWithoutDesktop(argc, argv)) return *status;
    return becomeCompanion("tidewell-desktop", TIDEWELL_DESKTOP_PROGRAM, argv);
}
