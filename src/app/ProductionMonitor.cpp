#include "ProductionMonitor.h"

#include "discovery/SocketScanner.h"
#include "platform/DesktopNotifier.h"
#include "platform/DesktopServices.h"
#include "presentation/ProcessDescriber.h"
#include "services/HTTPProbe.h"

#include <QCoreApplication>
#include <QPointer>

std::unique_ptr<PortMonitor> productionMonitor(std::unique_ptr<QSettings> settings) {
    auto monitor = std::make_unique<PortMonitor>(std::move(settings));
    PortMonitor* m = monitor.get();
    m->scanPorts = [] { return scanSocketPorts(); };
    m->lookAtSockets = [] { return listeningSocketsFingerprint(); };
    m->scanDocker = [] { return listContainers(); };
    m->probe = [](QString host, quint16 port) { return HTTPProbe::isHTTP(std::move(host), port); };
    m->describe = describeProcess;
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
    m->terminate = terminateListener;
    m->awaitEnd = waitForListenerEnd;
    m->runDockerAction = [](DockerAction action) { return runAction(std::move(action)); };
    return monitor;
}
