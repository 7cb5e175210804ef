#include "ProcessDescriber.h"

#include "discovery/ProcessQueries.h"
#include "platform/DesktopEntries.h"

#include <QTextBoundaryFinder>

namespace {
constexpr qsizetype commandLineLimit = 300;
} // namespace

QString commandLineText(const QStringList& arguments) {
    // Cut after 300 user-perceived characters, so a character made of several code units stays whole.
    const QString text = arguments.join(u' ');
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
    for (qsizetype count = 0; count < commandLineLimit; ++count)
        if (graphemes.toNextBoundary() < 0) return text;
    return text.left(graphemes.position());
}

ProcessDetails describeProcess(const ListeningPort& port) {
    ProcessDetails details;
    // Without a process there is nothing to look up.
    if (!port.hasProcess()) return details;
    details.executablePath = processPath(port.pid);
    details.workingDirectory = processWorkingDirectory(port.pid);
    if (const auto arguments = processArguments(port.pid)) details.commandLine = commandLineText(*arguments);
    // The start the scan read with the socket's holder, or read now where it had none.
    const quint64 ticks = port.startTicks > 0 ? port.startTicks : processStartTicks(port.pid).value_or(0);
    if (ticks > 0) details.startDate = processStartDate(ticks);
    if (const auto application =
            DesktopEntries::installed()->match(details.executablePath, port.processName)) {
        details.applicationName = application->name;
        details.iconName = application->icon;
    }
    return details;
}
