// Starts one tool that runs until it is ended (a shell script), then runs as the program does until it
// is told to quit:  tool-runner SCRIPT
#include "app/QuitSignals.h"
#include "discovery/Subprocess.h"

#include <QCoreApplication>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 2) return 2;
    auto run = Subprocess::run("/bin/sh", {"-c", QString::fromLocal8Bit(argv[1])}, std::nullopt, std::nullopt,
                               std::nullopt);
    return runUntilQuit(app);
}
