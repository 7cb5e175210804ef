#include "ProductionMonitor.h"

#include "discovery/SocketScanner.h"
#include "docker/ContainerSource.h"
#include "platform/DesktopNotifier.h"
#include "platform/DesktopServices.h"
#include "platform/SystemdUnits.h"
#include "presentation/ProcessDescriber.h"
#include "services/HTTPProbe.h"

#include <QCoreApplication>
#include <QPointer>

std::unique_ptr<PortMonitor> productionMonitor(std::unique_ptr<QSettings> settings, Lifetime lifetime) {
    auto monitor = std::make_unique<PortMonitor>(std::move(settings));
    PortMonitor* m = monitor.get();
    m->scanPorts = [] { return scanSocketPorts(); };
    m->lookAtSockets = [] { return listeningSocketsFingerprint(); };
    auto* containers = new ContainerSource(EndpointEnvironment::current(),
                                           lifetime == Lifetime::running ? ContainerSource::Following::events
                                                                         : ContainerSource::Following::none,
                                           DockerLocator::shared(), m);
    m->scanDocker = [containers] { return containers->list(); };
    m->containersFollowed = [containers] { return containers->isFollowed(); };
    // A container that starts or stops is in the rows at once, not at the next pass.
    QObject::connect(containers, &ContainerSource::changed, m, [m] { (void)m->scan(); });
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
    m->systemdRuns = SystemdUnits::systemdRuns();
    m->listSocketUnits = SystemdUnits::listeningSocketUnits;
    m->stopUnit = [](SystemdUnit unit) { return SystemdUnits::stop(std::move(unit)); };
    return monitor;
}
