#include "SnapshotMode.h"
#include "TidewellApp.h"
#include "platform/SingleInstance.h"
#include "terminal/CommandLine.h"
#include "terminal/QuitSignals.h"
#include "terminal/Terminal.h"
#include "terminal/Translations.h"
#include "ui/FramePace.h"

#include <QApplication>
#include <QDBusConnection>
#include <QProcessEnvironment>
#include <cstdio>

namespace {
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

Environment environment() {
    Environment values;
    const QProcessEnvironment system = QProcessEnvironment::systemEnvironment();
    for (const QString& key : system.keys())
        values.insert(key, system.value(key));
    return values;
}
} // namespace

// `tidewell-desktop`: the tray and the snapshot. Started as `tidewell`, which runs the terminal's commands
// itself; started by its own name, it answers them the same way.
int main(int argc, char** argv) {
    if (const auto status = runWithoutDesktop(argc, argv)) return *status;
    const QStringList arguments = CommandLine::arguments(argc, argv);
    const CommandLine command(arguments);
    // --snapshot names the file; the variable, which the other snapshot variables go with, still does.
    const QString snapshotFile = command.action() == CommandLine::Action::snapshot
                                     ? command.snapshotFile()
                                     : qEnvironmentVariable("TIDEWELL_SNAPSHOT");
    const bool snapshot =
        command.action() == CommandLine::Action::snapshot || qEnvironmentVariableIsSet("TIDEWELL_SNAPSHOT");
    // A snapshot needs no screen: draw off-screen.
    if (!hasDisplay()) qputenv("QT_QPA_PLATFORM", "offscreen");

    qtHandler = qInstallMessageHandler(withoutPlatformNotes);
    QApplication app(argc, argv);
    nameTheApplication();
    installTranslations();
    QApplication::setDesktopFileName(QStringLiteral("tidewell"));
    QApplication::setQuitOnLastWindowClosed(false);

    // A snapshot is its own small program: one pass, one picture, no tray, no scan loop. It ends the
    // program itself once the picture is written; the loop returns only when a signal asks it to.
    if (snapshot) {
        (void)renderSnapshot(environment(), snapshotFile);
        endNow(runUntilQuit(app));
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
