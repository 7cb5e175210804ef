#include "SymbolImages.h"

#include <QHash>
#include <QMutex>

namespace {
const QHash<QString, QString>& symbolFiles() {
    static const QHash<QString, QString> files{
        {"globe", "globe"},
        {"folder.badge.gearshape", "folder-cog"},
        {"terminal", "terminal"},
        {"cylinder.split.1x2", "database"},
        {"arrow.left.arrow.right", "arrow-left-right"},
        {"display", "monitor"},
        {"externaldrive.connected.to.line.below", "hard-drive"},
        {"network", "network"},
        {"network.slash", "unplug"},
        {"shippingbox.fill", "package"},
        {"shippingbox.and.arrow.backward", "package-x"},
        {"dot.radiowaves.left.and.right", "radio"},
        {"arrow.clockwise", "rotate-cw"},
        {"gearshape", "settings"},
        {"exclamationmark.triangle.fill", "triangle-alert"},
        {"magnifyingglass", "search"},
        {"checkmark", "check"},
        {"arrow.up.right.square", "square-arrow-out-up-right"},
        {"doc.on.doc", "copy"},
        {"xmark.octagon", "octagon-x"},
        {"stop.circle", "circle-stop"},
    };
    return files;
}
} // namespace

static void loadAppResources() {
    Q_INIT_RESOURCE(app);
}

void loadAppArtwork() {
    static const bool loaded = (loadAppResources(), true);
    Q_UNUSED(loaded);
}

static void loadSymbolResources() {
    Q_INIT_RESOURCE(symbols);
}

QIcon symbolImage(const QString& symbolName) {
    static const bool loaded = (loadSymbolResources(), true);
    Q_UNUSED(loaded);
    // One icon per symbol for the life of the program: the SVG engine caches what it draws under the
    // icon's own identity, so a new icon for every row would fill the pixmap cache with copies.
    static QMutex mutex;
    static QHash<QString, QIcon> icons;
    QMutexLocker lock(&mutex);
    if (const auto known = icons.constFind(symbolName); known != icons.cend()) return *known;
    const auto it = symbolFiles().constFind(symbolName);
    if (it == symbolFiles().cend()) return {};
    QIcon icon(QStringLiteral(":/icons/%1.svg").arg(*it));
    icon.setIsMask(true);
    icons.insert(symbolName, icon);
    return icon;
}
