#include "SnapshotMode.h"
#include "TidewellApp.h"

#include <QApplication>
#include <QProcessEnvironment>
#include <cstdio>

namespace {
bool hasDisplay() {
    return !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") ||
           !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM");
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

    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Tidewell"));
    QApplication::setApplicationName(QStringLiteral("Tidewell"));
    QApplication::setApplicationVersion(QStringLiteral(TIDEWELL_VERSION));
    QApplication::setDesktopFileName(QStringLiteral("tidewell"));
    QApplication::setQuitOnLastWindowClosed(false);

    TidewellApp tidewell;
    if (snapshot) (void)renderSnapshot(environment(), qEnvironmentVariable("TIDEWELL_SNAPSHOT"));
    return app.exec();
}
