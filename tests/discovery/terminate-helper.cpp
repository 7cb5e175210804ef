// Runs terminateProcess once, so a test can run it under another user than the process it signals.
//   terminate-helper PID TERM|KILL PKEXEC     prints the outcome: "ok" or the error's text
#include "discovery/ProcessTermination.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 4) return 2;
    const auto result =
        QCoro::waitFor(terminateProcess(std::atoi(argv[1]), 0, QByteArray(argv[2]) == "KILL", argv[3],
                                        QStringLiteral("/usr/libexec/tidewell-kill")));
    std::puts(result ? "ok" : result.error().description().toUtf8().constData());
    return 0;
}
