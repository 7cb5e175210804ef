#include "SymbolImages.h"

#include <QHash>
#include <QIconEngine>
#include <QImage>
#include <QMutex>
#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>
#include <memory>

namespace {
// One SVG, read once and drawn at every size asked for. Qt's own SVG icon engine reads a file twice,
// once to check it when the icon is made and again to draw it: with a dozen symbols, most of a
// millisecond of every start. The symbols are masks drawn in the normal mode only: the views tint
// them themselves.
class SymbolEngine : public QIconEngine {
public:
    explicit SymbolEngine(QString path) : path_(std::move(path)) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode, QIcon::State) override {
        renderer().render(painter, QRectF(rect));
    }
    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override {
        const QSize natural = renderer().defaultSize();
        return natural.isEmpty() ? size : natural.scaled(size, Qt::KeepAspectRatio);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        const QSize fitted = actualSize(size, mode, state);
        if (fitted.isEmpty()) return {};
        QImage image(fitted, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        renderer().render(&painter, QRectF(QPointF(), QSizeF(fitted)));
        painter.end();
        return QPixmap::fromImage(std::move(image));
    }
    QIconEngine* clone() const override { return new SymbolEngine(path_); }
    QString key() const override { return QStringLiteral("TidewellSymbol"); }

private:
    // Made on first use, on the thread that draws: the icon may be made on another.
    QSvgRenderer& renderer() {
        if (!renderer_) renderer_ = std::make_unique<QSvgRenderer>(path_);
        return *renderer_;
    }

    QString path_;
    std::unique_ptr<QSvgRenderer> renderer_;
};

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
    // One icon per symbol for the life of the program, so that each SVG is read once.
    static QMutex mutex;
    static QHash<QString, QIcon> icons;
    QMutexLocker lock(&mutex);
    if (const auto known = icons.constFind(symbolName); known != icons.cend()) return *known;
    const auto it = symbolFiles().constFind(symbolName);
    if (it == symbolFiles().cend()) return {};
    QIcon icon(new SymbolEngine(QStringLiteral(":/icons/%1.svg").arg(*it)));
    icon.setIsMask(true);
    icons.insert(symbolName, icon);
    return icon;
}
