#pragma once

#include "monitor/PortMonitor.h"

#include <QObject>

#include <memory>

// The application object: creates the one PortMonitor for the life of the program.
class TidewellApp : public QObject {
    Q_OBJECT
public:
    explicit TidewellApp(QObject* parent = nullptr);

    PortMonitor& monitor() const { return *monitor_; }

private:
    std::unique_ptr<PortMonitor> monitor_;
};
