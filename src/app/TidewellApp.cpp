#include "TidewellApp.h"

#include <QSettings>

TidewellApp::TidewellApp(QObject* parent)
    : QObject(parent),
      monitor_(std::make_unique<PortMonitor>(
          std::make_unique<QSettings>(QStringLiteral("Tidewell"), QStringLiteral("Tidewell")), true)) {}
