/*
 * Turns a port and its looked-up details into the name, icon and texts to show. The application's
 * name and icon are used together or not at all; otherwise the process name goes with the symbol
 * of its service kind. Icons and symbols are each cached by key after the first lookup.
 */
#include "ProcessPresenter.h"

#include "platform/SymbolImages.h"

#include <QFileInfo>

ProcessPresentation ProcessPresenter::present(const ListeningPort& port, const ProcessDetails& details,
                                              ServiceKind kind) {
    const QIcon application = applicationIcon(details.iconName);
    const bool shown = !application.isNull() && !details.applicationName.isEmpty();
    return {shown ? details.applicationName : port.processName,
            shown ? application : symbol(kind),
            details.executablePath,
            details.workingDirectory,
            details.commandLine,
            details.startDate};
}

QIcon ProcessPresenter::applicationIcon(const QString& name) {
    if (name.isEmpty()) return {};
    if (const auto it = icons_.constFind(name); it != icons_.cend()) return *it;
    QIcon icon;
    if (name.startsWith(u'/'))
        icon = QFileInfo(name).isFile() ? QIcon(name) : QIcon();
    else
        icon = QIcon::fromTheme(name);
    // A null icon is stored too, so a name that led to nothing is not looked up again.
    icons_.insert(name, icon);
    return icon;
}

QIcon ProcessPresenter::symbol(ServiceKind kind) {
    if (const auto it = symbols_.constFind(kind); it != symbols_.cend()) return *it;
    QIcon image = symbolImage(ServiceKinds::symbolName(kind));
    if (image.isNull()) image = symbolImage(QStringLiteral("network"));
    symbols_.insert(kind, image);
    return image;
}
