#include "SnapshotMode.h"

#include "PngEncoder.h"
#include "ProductionMonitor.h"
#include "platform/DesktopServices.h"
#include "terminal/QuitSignals.h"
#include "ui/CountBadge.h"
#include "ui/PanelView.h"
#include "ui/Theme.h"

#include <QApplication>
#include <QFile>
#include <QLayout>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>
#include <QSettings>
#include <cmath>
#include <cstdio>

namespace SnapshotDemo {

QList<Row> rows() {
    const QString me = DesktopServices::currentUserName();
    return {
        {412, "sshd", "root", 22, "*", std::nullopt},
        {48211, "node", me, 3000, "127.0.0.1", QString("/home/dev/Projects/shop-web")},
        {48377, "ruby", me, 3001, "*", QString("/home/dev/Projects/billing-api")},
        {50126, "node", me, 4321, "127.0.0.1", QString("/home/dev/Projects/docs")},
        {50410, "node", me, 5173, "127.0.0.1", QString("/home/dev/Projects/admin-ui")},
        {1873, "com.docker.backend", me, 5433, "*", std::nullopt},
        {1873, "com.docker.backend", me, 6379, "127.0.0.1", std::nullopt},
        {1873, "com.docker.backend", me, 8025, "127.0.0.1", std::nullopt},
    };
}

QList<DockerContainer> containers() {
    return {
        {"8c1e0d5b7a9f2c4e", "shop-postgres-1", QString("shop"), QString("postgres"), {{5433, 5432}}},
        {"b24f9a61c3d8e7a0", "shop-redis-1", QString("shop"), QString("redis"), {{6379, 6379}}},
        {"3f9c2a7d41b06e58", "mailpit", std::nullopt, std::nullopt, {{8025, 8025}}},
    };
}

} // namespace SnapshotDemo

namespace {
// The context the snapshot's messages are translated in.
struct Messages {
    Q_DECLARE_TR_FUNCTIONS(SnapshotMode)
};

QList<ListeningPort> demoPorts() {
    QList<ListeningPort> ports;
    for (const auto& row : SnapshotDemo::rows())
        ports.append({row.pid, row.process, row.user, row.port, row.bind, IPVersion::v4});
    return ports;
}

QCoro::Task<PortMonitor::ScanPortsResult> scanDemoPorts() {
    co_return demoPorts();
}
QCoro::Task<QList<DockerContainer>> demoContainers() {
    co_return SnapshotDemo::containers();
}
QCoro::Task<bool> demoProbe(quint16 port) {
    co_return port == 8025;
}

// Nothing when the picture was written; else why not.
std::optional<QString> writeImage(QWidget& view, const Environment& environment, const QString& outputPath) {
    if (outputPath.isEmpty()) return Messages::tr("no file was named");
    const qreal scale = snapshotScale(environment).value_or(view.devicePixelRatioF());
    const QSize points = view.size();
    const double width = std::floor(points.width() * scale), height = std::floor(points.height() * scale);
    if (!(width >= 1 && height >= 1 && width < 32768 && height < 32768))
        return Messages::tr("a scale of %1 gives no picture of a size that can be drawn").arg(scale);
    QImage image(int(width), int(height), QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return Messages::tr("no memory for a picture of %1 × %2 pixels").arg(width).arg(height);
    image.setDevicePixelRatio(scale);
    image.fill(Qt::transparent);
    view.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);

    // Transparent outside the rounded corners, one corner at a time: Qt spreads a fill of many rows
    // over its thread pool, which a few rows at each corner do not need.
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setCompositionMode(QPainter::CompositionMode_Clear);
    const qreal radius = Theme::panelCornerRadius;
    QPainterPath shape;
    shape.addRoundedRect(QRectF(QPointF(0, 0), QSizeF(points)), radius, radius);
    for (const QPointF corner :
         {QPointF(0, 0), QPointF(points.width() - radius, 0), QPointF(0, points.height() - radius),
          QPointF(points.width() - radius, points.height() - radius)}) {
        QPainterPath square;
        square.addRect(QRectF(corner, QSizeF(radius, radius)));
        painter.fillPath(square.subtracted(shape), Qt::black);
    }
    painter.end();
    const QByteArray png = PngEncoder::encode(image);
    if (png.isEmpty()) return Messages::tr("the picture could not be encoded as PNG");
    QFile file(outputPath);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(png) != png.size() ||
        !file.flush())
        return outputPath + QStringLiteral(": ") + file.errorString();
    return std::nullopt;
}

// The panel over `monitor` after one finished pass (the demo's own, or one now), laid out for a
// picture. It is drawn once, into the image alone: the window is never shown, so nothing is painted on
// a screen, no pointer hovers a row, and rows that are there from the start do not slide in.
QCoro::Task<std::unique_ptr<QWidget>> snapshotWindow(PortMonitor& monitor, RowDesktop desktop) {
    if (!monitor.hasFinishedPass()) co_await monitor.scan();
    auto window = PanelView::inWindow(monitor, Qt::FramelessWindowHint, std::move(desktop));
    window->setAttribute(Qt::WA_TranslucentBackground);
    window->ensurePolished();
    window->layout()->activate();
    window->adjustSize();
    co_return window;
}
} // namespace

QCoro::Task<std::unique_ptr<PortMonitor>> makeDemoMonitor() {
    auto settings =
        std::make_unique<QSettings>(QStringLiteral("Tidewell"), QStringLiteral("Tidewell.SnapshotDemo"));
    auto monitor = std::make_unique<PortMonitor>(std::move(settings));
    monitor->describe = [](const ListeningPort& port) {
        ProcessDetails details;
        for (const auto& row : SnapshotDemo::rows())
            if (row.pid == port.pid) details.workingDirectory = row.cwd;
        return details;
    };
    monitor->scanPorts = [] { return scanDemoPorts(); };
    monitor->scanDocker = [] { return demoContainers(); };
    monitor->probe = [](QString, quint16 port) { return demoProbe(port); };
    co_await monitor->scan();
    co_return monitor;
}

std::optional<qreal> snapshotScale(const Environment& environment) {
    const QString text = environment.value(QStringLiteral("TIDEWELL_SNAPSHOT_SCALE"));
    // Digits with at most one decimal point: no spaces, signs, exponents or group separators (the C
    // locale would read "1,000" as a thousand).
    static const QRegularExpression plainDecimal(QStringLiteral("^([0-9]+\\.?[0-9]*|\\.[0-9]+)$"));
    if (!plainDecimal.match(text).hasMatch()) return std::nullopt;
    bool ok = false;
    const double scale = QLocale::c().toDouble(text, &ok);
    if (!ok || !std::isfinite(scale)) return std::nullopt;
    return scale;
}

QCoro::Task<> renderSnapshot(Environment environment, QString outputPath) {
    countBadgeGlass = environment.value(QStringLiteral("TIDEWELL_SNAPSHOT_GLASS")) == u"1";
    Theme::setAppearance(environment.value(QStringLiteral("TIDEWELL_SNAPSHOT_APPEARANCE")) == u"dark");

    std::unique_ptr<PortMonitor> monitor;
    RowDesktop desktop = RowDesktop::system();
    if (environment.value(QStringLiteral("TIDEWELL_SNAPSHOT_DEMO")) == u"1") {
        monitor = co_await makeDemoMonitor();
        // The demo pictures a desktop with a browser, whatever this machine has.
        desktop.canOpenURL = [](const QUrl& url) {
            return url.scheme() == u"http" || url.scheme() == u"https";
        };
    } else {
        // Its one pass is the one the panel starts when it shows.
        monitor = productionMonitor(
            std::make_unique<QSettings>(QStringLiteral("Tidewell"), QStringLiteral("Tidewell")));
    }
    const auto window = co_await snapshotWindow(*monitor, std::move(desktop));
    const auto failure = writeImage(*window, environment, outputPath);
    // A script that asked for the picture learns that there is none, and why.
    if (failure)
        std::fprintf(stderr, "%s\n",
                     qPrintable(Messages::tr("tidewell: could not write the snapshot: %1").arg(*failure)));
    // The program ends with the picture, the panel and its monitor still standing.
    endNow(failure ? 1 : 0);
}

QCoro::Task<std::optional<QString>> writeSnapshot(PortMonitor& monitor, Environment environment,
                                                  QString outputPath, RowDesktop desktop) {
    const auto window = co_await snapshotWindow(monitor, std::move(desktop));
    co_return writeImage(*window, environment, outputPath);
}
