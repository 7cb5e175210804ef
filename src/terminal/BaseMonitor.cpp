#include "BaseMonitor.h"

#include "discovery/CgroupPaths.h"
#include "discovery/ProcessQueries.h"
#include "discovery/SocketScanner.h"
#include "docker/ContainerSource.h"
#include "services/HTTPProbe.h"

std::unique_ptr<PortMonitor> baseMonitor(std::unique_ptr<QSettings> settings, Lifetime lifetime) {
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
    // A terminal shows a process's folder; the rest of what the desktop shows of it is left unread.
    m->describe = [](const ListeningPort& port) {
        ProcessDetails details;
        if (port.hasProcess()) details.workingDirectory = processWorkingDirectory(port.pid);
        return details;
    };
    m->terminate = terminateListener;
    m->awaitEnd = waitForListenerEnd;
    m->runDockerAction = [](DockerAction action) { return runAction(std::move(action)); };
    m->systemdRuns = systemdRunsMachine();
    return monitor;
}
