#pragma once

#include "discovery/ListeningPort.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QSettings>

#include <chrono>
#include <expected>
#include <functional>
#include <memory>
#include <optional>

class Pause;

// The one model object: the published listening ports and everything known about them, the user's
// settings, and the scan pass with the loop that repeats it. Views read its properties and call its
// operations; it reaches the outside world only through the injected operations below.
class PortMonitor : public QObject {
    Q_OBJECT
    Q_PROPERTY(QList<ListeningPort> ports READ ports NOTIFY portsChanged)
    Q_PROPERTY(std::optional<QString> lastError READ lastError NOTIFY lastErrorChanged)
    Q_PROPERTY(bool isScanning READ isScanning NOTIFY isScanningChanged)
    Q_PROPERTY(QString searchText READ searchText WRITE setSearchText NOTIFY searchTextChanged)
    Q_PROPERTY(bool isPanelVisible READ isPanelVisible WRITE setIsPanelVisible NOTIFY isPanelVisibleChanged)
    Q_PROPERTY(bool showSystemPorts READ showSystemPorts WRITE setShowSystemPorts NOTIFY showSystemPortsChanged)
    Q_PROPERTY(bool hideMacOSServices READ hideMacOSServices WRITE setHideMacOSServices NOTIFY
                   hideMacOSServicesChanged)
    Q_PROPERTY(QSet<QString> hiddenProcessNames READ hiddenProcessNames NOTIFY hiddenProcessNamesChanged)
    Q_PROPERTY(bool hasScannedOnce READ hasScannedOnce NOTIFY hasScannedOnceChanged)

public:
    using ScanPortsResult = std::expected<QList<ListeningPort>, ScanError>;
    using ScanPorts = std::function<QCoro::Task<ScanPortsResult>()>;

    PortMonitor(std::unique_ptr<QSettings> defaults, bool startScanning, QObject* parent = nullptr);
    ~PortMonitor() override;

    const QList<ListeningPort>& ports() const { return ports_; }
    const std::optional<QString>& lastError() const { return lastError_; }
    bool isScanning() const { return isScanning_; }
    const QString& searchText() const { return searchText_; }
    bool isPanelVisible() const { return isPanelVisible_; }
    bool showSystemPorts() const { return showSystemPorts_; }
    bool hideMacOSServices() const { return hideMacOSServices_; }
    const QSet<QString>& hiddenProcessNames() const { return hiddenProcessNames_; }
    bool hasScannedOnce() const { return hasScannedOnce_; }
    QSettings& defaults() const { return *defaults_; }

    void setSearchText(const QString& text);
    void setIsPanelVisible(bool visible);
    void setShowSystemPorts(bool show);
    void setHideMacOSServices(bool hide);

    // One scan pass. A request that arrives while a pass runs is dropped, not queued.
    QCoro::Task<> scan();

    // Starts the scan loop; later calls do nothing.
    void start();

    // Injected operations; the constructor installs the production defaults.
    ScanPorts scanPorts;

    std::chrono::milliseconds visibleInterval{2000};
    std::chrono::milliseconds hiddenInterval{30000};

signals:
    void portsChanged();
    void lastErrorChanged();
    void isScanningChanged();
    void searchTextChanged();
    void isPanelVisibleChanged();
    void showSystemPortsChanged();
    void hideMacOSServicesChanged();
    void hiddenProcessNamesChanged();
    void hasScannedOnceChanged();

private:
    static QCoro::Task<> runLoop(QPointer<PortMonitor> monitor);

    // Stores value and signals, unless it equals what is there.
    template <typename T> void assign(T& field, const T& value, void (PortMonitor::*changed)()) {
        if (field == value) return;
        field = value;
        emit(this->*changed)();
    }

    QList<ListeningPort> ports_;
    std::optional<QString> lastError_;
    bool isScanning_ = false;
    QString searchText_;
    bool isPanelVisible_ = false;
    bool showSystemPorts_ = false;
    bool hideMacOSServices_ = true;
    QSet<QString> hiddenProcessNames_;
    bool hasScannedOnce_ = false;

    std::unique_ptr<QSettings> defaults_;
    std::optional<QCoro::Task<>> loopTask_;
    QPointer<Pause> sleepTask_;
};
