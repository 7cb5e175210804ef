#include "Terminal.h"
#include "discovery/ProcessTermination.h"

#include <QFile>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>

// `tidewell-terminal`, which `tidewell` becomes for the terminal's commands: they run here, with Qt Core
// alone. The tray and the snapshot are the desktop's program, which this one becomes in turn.
int main(int argc, char** argv) {
    if (const auto status = runWithoutDesktop(argc, argv)) return *status;
    const QByteArray path = QFile::encodeName(
        companionProgram(QStringLiteral("tidewell-desktop"), QStringLiteral(TIDEWELL_DESKTOP_PROGRAM)));
    ::execv(path.constData(), argv);
    std::fprintf(stderr, "tidewell: could not start %s: %s\n", path.constData(), std::strerror(errno));
    return 1;
}
