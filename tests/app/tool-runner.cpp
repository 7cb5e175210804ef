// Starts one tool that runs until it is ended (a shell script), then runs as the program does until it
// is told to quit:  tool-runner [--ended FIRST] SCRIPT
// With --ended, FIRST runs to its end before, as a tool that finished long ago (and may have left a
// detached process behind, as ssh's ControlPersist master does).
#include "discovery/Subprocess.h"
#include "terminal/QuitSignals.h"

#include <QCoreApplication>
#include <QCoroTask>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QStringList arguments = app.arguments().mid(1);
    if (arguments.size() == 3 && arguments[0] == u"--ended") {
        const auto first = QCoro::waitFor(Subprocess::run("/bin/sh", {"-c", arguments[1]}, std::nullopt,
                                                          std::nullopt, std::nullopt));
        if (!first) return 3;
        arguments = arguments.mid(2);
    }
    if (arguments.size() != 1) return 2;
    auto run = Subprocess::run("/bin/sh", {"-c", arguments[0]}, std::nullopt, std::nullopt, std::nullopt);
    return runUntilQuit(app);
}
