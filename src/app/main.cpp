#include "TidewellApp.h"

#include <QApplication>

#include <cstdio>

namespace {
bool hasDisplay() {
    return !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") ||
           !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM");
}
} // namespace

int main(int argc, char** argv) {
    if (!hasDisplay()) {
        std::fputs("Tidewell lives in the tray of a desktop session, and none was found "
                   "(neither DISPLAY nor WAYLAND_DISPLAY is set).\n",
                   stderr);
        return 1;
    }
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Tidewell"));
    QApplication::setApplicationName(QStringLiteral("Tidewell"));
    QApplication::setQuitOnLastWindowClosed(false);

    TidewellApp tidewell;
    return app.exec();
}
