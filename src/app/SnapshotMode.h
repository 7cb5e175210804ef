#pragma once

#include "monitor/PortMonitor.h"
#include "ui/PortRowView.h"

#include <QCoroTask>
#include <QHash>
#include <memory>
#include <optional>

// Renders the panel into a PNG file without anyone at the screen, then quits. Environment variables
// choose the picture: TIDEWELL_SNAPSHOT (the file), TIDEWELL_SNAPSHOT_DEMO=1 (demo data instead of this
// machine's ports), TIDEWELL_SNAPSHOT_APPEARANCE=dark, TIDEWELL_SNAPSHOT_SCALE (pixels per point) and
// TIDEWELL_SNAPSHOT_GLASS=1 (the count badge's glass look).
namespace SnapshotDemo {

struct Row {
    qint32 pid;
    QString process;
    QString user;
    quint16 port;
    QString bind;
    std::optional<QString> cwd;
};

QList<Row> rows();
QList<DockerContainer> containers();

} // namespace SnapshotDemo

using Environment = QHash<QString, QString>;

// A monitor filled with the demo rows and containers, after one pass over them.
QCoro::Task<std::unique_ptr<PortMonitor>> makeDemoMonitor();

// The pixel scale the environment asks for, when it reads as a finite decimal number.
std::optional<qreal> snapshotScale(const Environment& environment);

// Scans, renders and writes the picture, then ends the program: status 0 with the file written, else
// status 1 and one line on standard error that says why there is none.
QCoro::Task<> renderSnapshot(Environment environment, QString outputPath);

// Renders the panel over `monitor` as it stands and writes the picture; nothing when it was written,
// else why not.
QCoro::Task<std::optional<QString>> writeSnapshot(PortMonitor& monitor, Environment environment,
                                                  QString outputPath,
                                                  RowDesktop desktop = RowDesktop::system());
