/*
 * Takes a base monitor and assigns it the handlers that need the desktop, then hands it to the
 * caller, who owns it. Nothing here starts a scan.
 */
#include "ProductionMonitor.h"

#include "platform/DesktopNotifier.h"
#include "platform/DesktopServices.h"
#include "platform/SystemdUnits.h"
#include "presentation/ProcessDescriber.h"

#include <QCoreApplication>
#include <QPointer>

std::unique_ptr<PortMonitor> productionMonitor(std::unique_ptr<QSettings> settings) {
    auto monitor = baseMonitor(std::move(settings), Lifetime::running);
    PortMonitor* m = monitor.get();
    m->describe = describeProcess;
    // The failure callback may run after the monitor is gone, so it holds a QPointer, which turns
    // null then, and drops the message. It reads deliver only when called, so assigning that
    // handler further down is early enough.
    m->openURL = [self = QPointer(m)](const QUrl& url) {
        DesktopServices::openURL(url, [self, url](QString message) {
            if (self)
                self->deliver({QStringLiteral("open-failed:") + url.toString(),
                               QCoreApplication::translate("ProductionMonitor", "Could not open"),
                               message,
                               {},
                               std::nullopt});
        });
    };
    m->canOpenURL = [](const QUrl& url) { return DesktopServices::canOpenURL(url); };
    m->deliver = [](const NotificationRequest& request) { DesktopNotifier::shared().deliver(request); };
    m->listSocketUnits = SystemdUnits::listeningSocketUnits;
    m->stopUnit = [](SystemdUnit unit) { return SystemdUnits::stop(std::move(unit)); };
    return monitor;
}
