// Runs terminateProcess once, so a test can run it under another user than the process it signals.
//   terminate-helper PID START-TICKS TERM|KILL PKEXEC     prints the outcome: "ok" or the error's text
#include "discovery/ProcessTermination.h"

#include <QCoreApplication>
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 5) return 2;
    const auto result = QCoro::waitFor(terminateProcess(
        std::atoi(argv[1]), std::strtoull(argv[2], nullptr, 10), QByteArray(argv[3]) == "KILL", argv[4],
        QStringLiteral("/usr/libexec/tidewell-kill")));
    std::puts(result ? "ok" : result.error().description().toUtf8().constData());
    return 0;
}
