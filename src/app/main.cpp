#include "QuitSignals.h"
#include "SnapshotMode.h"
#include "TidewellApp.h"
#include "platform/SingleInstance.h"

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

Environment environment() {
    Environment values;
    const QProcessEnvironment system = QProcessEnvironment::systemEnvironment();
    for (const QString& key : system.keys())
        values.insert(key, system.value(key));
    return values;
}
} // namespace

int main(int argc, char** argv) {
    const bool snapshot = qEnvironmentVariableIsSet("TIDEWELL_SNAPSHOT");
    if (!hasDisplay()) {
        if (!snapshot) {
            std::fputs(
                "Tidewell lives in the tray of a desktop session, and none was found (neither DISPLAY nor "
                "WAYLAND_DISPLAY is set).\nTo see its panel without a desktop, render it to a picture:\n"
                "  TIDEWELL_SNAPSHOT=ports.png tidewell\n",
                stderr);
            return 1;
        }
        // A snapshot needs no screen: draw off-screen.
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }

    qtHandler = qInstallMessageHandler(withoutPlatformNotes);
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Tidewell"));
    QApplication::setApplicationName(QStringLiteral("Tidewell"));
    QApplication::setApplicationVersion(QStringLiteral(TIDEWELL_VERSION));
    QApplication::setDesktopFileName(QStringLiteral("tidewell"));
    QApplication::setQuitOnLastWindowClosed(false);

    // A snapshot is its own small program: one pass, one picture, no tray, no scan loop.
    if (snapshot) {
        (void)renderSnapshot(environment(), qEnvironmentVariable("TIDEWELL_SNAPSHOT"));
        return runUntilQuit(app);
    }

    SingleInstance instance(QDBusConnection::sessionBus());
    switch (instance.claim()) {
    case SingleInstance::Claim::handedOver:
        return 0;
    case SingleInstance::Claim::noAnswer:
        std::fprintf(stderr, "Tidewell already runs in this session but did not answer: %s\n",
                     qPrintable(instance.error()));
        return 1;
    case SingleInstance::Claim::first:
    case SingleInstance::Claim::noBus:
        break;
    }
    TidewellApp tidewell;
    QObject::connect(&instance, &SingleInstance::activated, &tidewell, &TidewellApp::showPanel);
    return runUntilQuit(app);
}
