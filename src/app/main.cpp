#include "CommandLine.h"
#include "PortKill.h"
#include "PortListing.h"
#include "PortWait.h"
#include "QuitSignals.h"
#include "SnapshotMode.h"
#include "TidewellApp.h"
#include "Translations.h"
#include "platform/SingleInstance.h"
#include "ui/FramePace.h"

#include <QApplication>
#include <QDBusConnection>
#include <QProcessEnvironment>
#include <cstdio>

namespace {
bool hasDisplay() {
    return !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") ||
           !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM");
}

QtMessageHandler qtHandler = nullptr;

// Two notes Qt prints that no user can act on: the off-screen drawing of a snapshot cannot pass size
// hints to a window system it does not have, and a session without XDG_RUNTIME_DIR (a root shell, a
// container) gets Qt's own fallback folder. Everything else is printed as Qt would.
void withoutPlatformNotes(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (message == u"This plugin does not support propagateSizeHints()" ||
        message.startsWith(u"QStandardPaths: XDG_RUNTIME_DIR not set"))
        return;
    qtHandler(type, context, message);
}

void nameTheApplication() {
    QCoreApplication::setOrganizationName(QStringLiteral("Tidewell"));
    QCoreApplication::setApplicationName(QStringLiteral("Tidewell"));
    QCoreApplication::setApplicationVersion(QStringLiteral(TIDEWELL_VERSION));
}

// The commands of a terminal, and mistakes in the options: none of them needs a display. The options
// are read again once the translations are in, for their texts in the session's language.
int runInTerminal(int argc, char** argv, const QStringList& arguments) {
    QCoreApplication app(argc, argv);
    nameTheApplication();
    installTranslations();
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
        return runUntilQuit(app);
    default: // the listing
        (void)listPorts(command.json(), command.ports());
        return runUntilQuit(app);
    }
}

Environment environment() {
    Environment values;
    const QProcessEnvironment system = QProcessEnvironment::systemEnvironment();
    for (const QString& key : system.keys())
        values.insert(key, system.value(key));
    return values;
}
} // namespace

int main(int argc, char** argv) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    const CommandLine command(arguments);
    using A = CommandLine::Action;
    if (command.error() || (command.action() != A::tray && command.action() != A::snapshot))
        return runInTerminal(argc, argv, arguments);

    // --snapshot names the file; the variable, which the other snapshot variables go with, still does.
    const QString snapshotFile = command.action() == CommandLine::Action::snapshot
                                     ? command.snapshotFile()
                                     : qEnvironmentVariable("TIDEWELL_SNAPSHOT");
    const bool snapshot =
        command.action() == CommandLine::Action::snapshot || qEnvironmentVariableIsSet("TIDEWELL_SNAPSHOT");
    if (!hasDisplay()) {
        if (!snapshot) {
            QCoreApplication app(argc, argv);
            installTranslations();
            std::fputs(
                qPrintable(QCoreApplication::translate(
                               "main", "Tidewell lives in the tray of a desktop session, and none was found "
                                       "(neither DISPLAY nor WAYLAND_DISPLAY is set).\nWithout a desktop it "
                                       "can list the ports, or draw its panel into a picture:\n"
                                       "  %1 --list\n  %1 --snapshot ports.png\n")
                               .arg(QString::fromLocal8Bit(argv[0]))),
                stderr);
            return 1;
        }
        // A snapshot needs no screen: draw off-screen.
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }

    qtHandler = qInstallMessageHandler(withoutPlatformNotes);
    QApplication app(argc, argv);
    nameTheApplication();
    installTranslations();
    QApplication::setDesktopFileName(QStringLiteral("tidewell"));
    QApplication::setQuitOnLastWindowClosed(false);

    // A snapshot is its own small program: one pass, one picture, no tray, no scan loop.
    if (snapshot) {
        (void)renderSnapshot(environment(), snapshotFile);
        return runUntilQuit(app);
    }

    // Thirty frames a second: a row's slide and fade read as smoothly, at half the frames.
    FramePace pace(30);
    pace.install();

    SingleInstance instance(QDBusConnection::sessionBus());
    switch (instance.claim()) {
    case SingleInstance::Claim::handedOver:
        return 0;
    case SingleInstance::Claim::noAnswer:
        std::fprintf(stderr, "tidewell: Tidewell already runs in this session but did not answer: %s\n",
                     qPrintable(instance.error()));
        return 1;
    case SingleInstance::Claim::noBus:
        if (!instance.error().isEmpty())
            std::fprintf(stderr, "tidewell: another start will not find this one: %s\n",
                         qPrintable(instance.error()));
        break;
    case SingleInstance::Claim::first:
        break;
    }
    TidewellApp tidewell;
    QObject::connect(&instance, &SingleInstance::activated, &tidewell, &TidewellApp::showPanel);
    return runUntilQuit(app);
}
