#include "PortMonitor.h"

#include "discovery/LsofScanner.h"
#include "platform/Pause.h"
#include "platform/SettingsValues.h"

namespace {
const QString showSystemPortsKey = QStringLiteral("showSystemPorts");
const QString hideMacOSServicesKey = QStringLiteral("hideMacOSServices");
const QString hiddenProcessNamesKey = QStringLiteral("hiddenProcessNames");
} // namespace

PortMonitor::PortMonitor(std::unique_ptr<QSettings> defaults, bool startScanning, QObject* parent)
    : QObject(parent), defaults_(std::move(defaults)) {
    scanPorts = [] { return scanListeningPorts(); };

    // Initial values are taken as they are: nothing is written back, so a damaged entry stays for the
    // user to see and the next real change replaces it.
    showSystemPorts_ = readBool(*defaults_, showSystemPortsKey).value_or(false);
    hideMacOSServices_ = readBool(*defaults_, hideMacOSServicesKey).value_or(true);
    const QStringList hidden = readStringList(*defaults_, hiddenProcessNamesKey).value_or(QStringList{});
    hiddenProcessNames_ = QSet<QString>(hidden.cbegin(), hidden.cend());

    if (startScanning) start();
}

PortMonitor::~PortMonitor() = default;

void PortMonitor::setSearchText(const QString& text) {
    assign(searchText_, text, &PortMonitor::searchTextChanged);
}

void PortMonitor::setShowSystemPorts(bool show) {
    if (show == showSystemPorts_) return;
    showSystemPorts_ = show;
    emit showSystemPortsChanged();
    defaults_->setValue(showSystemPortsKey, show);
    assign(hasScannedOnce_, false, &PortMonitor::hasScannedOnceChanged);
}

void PortMonitor::setHideMacOSServices(bool hide) {
    if (hide == hideMacOSServices_) return;
    hideMacOSServices_ = hide;
    emit hideMacOSServicesChanged();
    defaults_->setValue(hideMacOSServicesKey, hide);
    assign(hasScannedOnce_, false, &PortMonitor::hasScannedOnceChanged);
}

void PortMonitor::setIsPanelVisible(bool visible) {
    const bool opened = visible && !isPanelVisible_;
    assign(isPanelVisible_, visible, &PortMonitor::isPanelVisibleChanged);
    if (!opened) return;
    if (loopTask_) {
        // Cuts a pause short; while a pass runs there is no pause and the loop takes the short one next.
        if (sleepTask_) sleepTask_->cancel();
    } else {
        (void)scan();
    }
}

void PortMonitor::start() {
    if (loopTask_) return;
    loopTask_ = runLoop(this);
}

QCoro::Task<> PortMonitor::runLoop(QPointer<PortMonitor> monitor) {
    for (;;) {
        if (!monitor) co_return;
        co_await monitor->scan();
        if (!monitor) co_return;
        // Read after the pass, so a pass that ends while the panel is open is followed by the short pause.
        Pause pause(monitor->isPanelVisible_ ? monitor->visibleInterval : monitor->hiddenInterval);
        monitor->sleepTask_ = &pause;
        co_await pause.wait();
    }
}

QCoro::Task<> PortMonitor::scan() {
    if (isScanning_) co_return;
    assign(isScanning_, true, &PortMonitor::isScanningChanged);
    QPointer self = this;

    auto scanned = co_await scanPorts();
    if (!self) co_return;

    if (!scanned) {
        assign(lastError_, std::optional(scanned.error().description()), &PortMonitor::lastErrorChanged);
        assign(isScanning_, false, &PortMonitor::isScanningChanged);
        co_return;
    }

    // Publishing runs without a wait in between, so a view never sees half of a pass.
    assign(ports_, *scanned, &PortMonitor::portsChanged);
    assign(lastError_, std::optional<QString>(), &PortMonitor::lastErrorChanged);
    assign(hasScannedOnce_, true, &PortMonitor::hasScannedOnceChanged);
    assign(isScanning_, false, &PortMonitor::isScanningChanged);
}
