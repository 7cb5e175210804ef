/*
 * Decides, before any application object exists, whether a run can be served without a desktop,
 * and serves it if so. runWithoutDesktop parses the arguments once to choose, then creates a core
 * application, installs the translations and has runCommand parse them again. A returned status
 * means the run is over; no value means the caller has to go on with the desktop side.
 */
#include "Terminal.h"

#include "CommandLine.h"
#include "PortKill.h"
#include "PortListing.h"
#include "PortWait.h"
#include "QuitSignals.h"
#include "Translations.h"

#include <QCoreApplication>
#include <cstdio>

void nameTheApplication() {
    QCoreApplication::setOrganizationName(QStringLiteral("Tidewell"));
    QCoreApplication::setApplicationName(QStringLiteral("Tidewell"));
    QCoreApplication::setApplicationVersion(QStringLiteral(TIDEWELL_VERSION));
}

// An empty variable counts as unset. A platform named in QT_QPA_PLATFORM is enough by itself, with
// no display variable set.
bool hasDisplay() {
    return !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") ||
           !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM");
}

namespace {
// The options are read again once the translations are in, for their texts in the session's language.
int runCommand(QCoreApplication& app, const QStringList& arguments) {
    const CommandLine command(arguments);
    if (command.error()) {
        std::fprintf(stderr, "tidewell: %s\n%s\n", qPrintable(*command.error()),
                     qPrintable(CommandLine::tr("Try 'tidewell --help' for the options.")));
        return 2;
    }
    switch (command.action()) {
    case CommandLine::Action::help:
        std::fputs(qPrintable(command.helpText()), stdout);
        return 0;
    case CommandLine::Action::version:
        std::printf("Tidewell %s\n", TIDEWELL_VERSION);
        return 0;
    case CommandLine::Action::wait:
    case CommandLine::Action::waitFree:
        return waitForPort(command);
    case CommandLine::Action::kill:
        (void)killPorts(command.ports(), command.force(), command.yes());
        // The command has already run up to its first wait; the status it passes to
        // exitWhenRunning is what this loop returns.
        return runUntilQuit(app);
    // Only the list action gets here: runWithoutDesktop sends no tray or snapshot run this way
    // unless it has an error, and that returned 2 above.
    default: // the listing
        (void)listPorts(command.json(), command.ports());
        return runUntilQuit(app);
    }
}
} // namespace

std::optional<int> runWithoutDesktop(int argc, char** argv) {
    const QStringList arguments = CommandLine::arguments(argc, argv);
    const CommandLine command(arguments);
    using A = CommandLine::Action;
    // Set is enough here, even to an empty value, unlike the display variables.
    const bool snapshot = command.action() == A::snapshot || qEnvironmentVariableIsSet("TIDEWELL_SNAPSHOT");
    // An error or a terminal command takes precedence over the snapshot variable, so --list still
    // lists when that is set.
    const bool terminal = command.error() || (command.action() != A::tray && command.action() != A::snapshot);
    if (!terminal && (snapshot || hasDisplay())) return std::nullopt;

    // Created only once the desktop is ruled out, because a process can have just one application
    // object and the caller may need another kind.
    QCoreApplication app(argc, argv);
    nameTheApplication();
    installTranslations();
    if (terminal) return runCommand(app, arguments);
    std::fputs(qPrintable(QCoreApplication::translate(
                              "main", "Tidewell lives in the tray of a desktop session, and none was found "
                                      "(neither DISPLAY nor WAYLAND_DISPLAY is set).\nWithout a desktop it "
                                      "can list the ports, or draw its panel into a picture:\n"
                                      "  %1 --list\n  %1 --snapshot ports.png\n")
                              .arg(QString::fromLocal8Bit(argv[0]))),
               stderr);
    return 1;
}
