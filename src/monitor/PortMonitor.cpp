#include "PortMonitor.h"

#include "SettingsValues.h"
#include "SystemServices.h"
#include "discovery/CgroupPaths.h"
#include "services/ServiceClassifier.h"

#include <QCoroFuture>
#include <QCoroTimer>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>

namespace {
const QString showSystemPortsKey = QStringLiteral("showSystemPorts");
const QString showUDPListenersKey = QStringLiteral("showUDPListeners");
const QString hideSystemServicesKey = QStringLiteral("hideMacOSServices");
const QString hiddenProcessNamesKey = QStringLiteral("hiddenProcessNames");
const QString notifyOnNewPortsKey = QStringLiteral("notifyOnNewPorts");

template <typename T> QCoro::Task<T> nothing() {
    co_return T{};
}

// A listener the container engine may hold for a container: its forwarder by name, or another user's
// socket opened in the engine's cgroup (a rootful engine's proxy, whose process this user cannot see).
bool mayBeEngine(const ListeningPort& port) {
    return port.hasProcess() ? isDockerBackend(port.processName) : cgroupNamesEngine(port.cgroup);
}

// Another user's socket in a cgroup that names nothing (no systemd, a container, CI): it may be a
// rootful engine's proxy all the same.
bool unnamedOtherUsers(const QList<ListeningPort>& ports) {
    return std::any_of(ports.cbegin(), ports.cend(), [](const ListeningPort& p) {
        return p.isOtherUsers() && !cgroupUnitName(p.cgroup);
    });
}
} // namespace

std::optional<DockerBinding> bindingFor(const ListeningPort& port, const DockerBindings& bindings) {
    // A row without a process is a container's whenever a container publishes its port: another user's
    // socket there is the rootful engine's proxy, and a row with no socket was made for the container.
    if (port.hasProcess() && !isDockerBackend(port.processName)) return std::nullopt;
    const auto it = bindings.constFind({port.port, port.udp});
    if (it == bindings.cend()) return std::nullopt;
    return *it;
}

ServiceInfo classifyPort(const ListeningPort& port, const std::optional<DockerBinding>& binding) {
    // A datagram port has no address to open, and nothing to probe over HTTP.
    if (port.udp) return {udpKind(binding ? binding->containerPort : port.port), std::nullopt};
    if (binding)
        return classifyService(port.port, serviceOrName(binding->container), port.bindAddress,
                               binding->containerPort);
    return classifyService(port.port, port.processName, port.bindAddress, std::nullopt);
}

QList<ListeningPort> withPublishedPorts(QList<ListeningPort> ports, const DockerBindings& bindings) {
    QSet<PublishedPort> listening;
    for (const auto& port : ports)
        listening.insert({port.port, port.udp});
    bool added = false;
    for (auto it = bindings.cbegin(); it != bindings.cend(); ++it) {
        if (listening.contains(it.key())) continue;
        // Named as the rootful engine's own rows are, by what runs it, at the address the engine publishes;
        // whose it is cannot be told without a socket.
        // A row's address goes without brackets, as a socket's does.
        const bool v6 = it->hostAddress.startsWith(u'[');
        const QString address = v6 ? it->hostAddress.mid(1, it->hostAddress.size() - 2) : it->hostAddress;
        ListeningPort published{0,       engineName(it->container.engine).toLower(), QString(), it.key().port,
                                address, v6 ? IPVersion::v6 : IPVersion::v4};
        published.udp = it.key().udp;
        ports.append(std::move(published));
        added = true;
    }
    if (added) sortPorts(ports);
    return ports;
}

QString searchQuery(const QString& searchText) {
    auto isSpace = [](QChar c) { return c == u'\t' || c.category() == QChar::Separator_Space; };
    qsizetype begin = 0, end = searchText.size();
    while (begin < end && isSpace(searchText[begin]))
        ++begin;
    while (end > begin && isSpace(searchText[end - 1]))
        --end;
    return searchText.mid(begin, end - begin).toLower();
}

PortMonitor::PortMonitor(std::unique_ptr<QSettings> defaults, QObject* parent)
    : QObject(parent), defaults_(std::move(defaults)), notifications_({
          .deliver = [this](const NotificationRequest& request) { deliver(request); },
          .now = [this] { return now(); },
          .listed = [this](const QString& portID) -> std::optional<ListeningPort> {
              const auto it = std::find_if(ports_.cbegin(), ports_.cend(),
                                           [&](const ListeningPort& p) { return p.id() == portID; });
              return it == ports_.cend() ? std::nullopt : std::optional(*it);
          },
          .service = [this](const ListeningPort& port) { return serviceFor(port); },
          .canOpenURL = [this](const QUrl& url) { return canOpenURL(url); },
          .openURL = [this](const QUrl& url) { openURL(url); },
          .isContainer = [this](const ListeningPort& port) { return dockerBinding(port).has_value(); },
          .kill = [this](ListeningPort port) { return kill(std::move(port), false); },
      }),
      scheduler_([this](quint64 generation) { return runPass(generation); },
                 [this] { return isPanelVisible_ ? visibleInterval : hiddenInterval; },
                 [this] { return passBound; }) {
    connect(&scheduler_, &PassScheduler::isScanningChanged, this, &PortMonitor::isScanningChanged);
    connect(&scheduler_, &PassScheduler::abandoned, this, [this] {
        setLastError(tr("The scan did not finish within %1 s and was abandoned")
                         .arg(std::chrono::duration_cast<std::chrono::seconds>(passBound).count()));
    });

    // Initial values are taken as they are: nothing is written back, so a damaged entry stays for the
    // user to see and the next real change replaces it.
    showSystemPorts_ = readBool(*defaults_, showSystemPortsKey).value_or(false);
    showUDPListeners_ = readBool(*defaults_, showUDPListenersKey).value_or(true);
    hideSystemServices_ = readBool(*defaults_, hideSystemServicesKey).value_or(true);
    const QStringList hidden = readStringList(*defaults_, hiddenProcessNamesKey).value_or(QStringList{});
    hiddenProcessNames_ = QSet<QString>(hidden.cbegin(), hidden.cend());
}

PortMonitor::~PortMonitor() = default;

void PortMonitor::setSearchText(const QString& text) {
    assign(searchText_, text, &PortMonitor::searchTextChanged);
}

void PortMonitor::setFilterSetting(bool& field, bool value, const QString& key,
                                   void (PortMonitor::*changed)()) {
    if (value == field) return;
    assign(field, value, changed);
    defaults_->setValue(key, value);
    filtersChanged();
}

void PortMonitor::filtersChanged() {
    // The next pass brings what the filters show into view; that is no news to announce. A pass that
    // started before the change cannot be that quiet pass: it did not apply it.
    ++filterGeneration_;
    assign(hasScannedOnce_, false, &PortMonitor::hasScannedOnceChanged);
}

void PortMonitor::setShowSystemPorts(bool show) {
    setFilterSetting(showSystemPorts_, show, showSystemPortsKey, &PortMonitor::showSystemPortsChanged);
}

void PortMonitor::setShowUDPListeners(bool show) {
    setFilterSetting(showUDPListeners_, show, showUDPListenersKey, &PortMonitor::showUDPListenersChanged);
}

void PortMonitor::setHideSystemServices(bool hide) {
    setFilterSetting(hideSystemServices_, hide, hideSystemServicesKey, &PortMonitor::hideSystemServicesChanged);
}

void PortMonitor::setHiddenProcessNames(const QSet<QString>& names) {
    assign(hiddenProcessNames_, names, &PortMonitor::hiddenProcessNamesChanged);
    QStringList sorted = names.values();
    sorted.sort();
    defaults_->setValue(hiddenProcessNamesKey, sorted);
    filtersChanged();
}

void PortMonitor::hideProcess(const QString& name) {
    setHiddenProcessNames(hiddenProcessNames_ + QSet<QString>{name});
    QList<ListeningPort> remaining = ports_;
    remaining.removeIf([&](const ListeningPort& p) { return p.processName == name; });
    if (assign(ports_, remaining, &PortMonitor::portsChanged)) emit published();
}

void PortMonitor::setLastError(std::optional<QString> error) {
    const bool first = !std::exchange(hasFinishedPass_, true);
    if (assign(lastError_, error, &PortMonitor::lastErrorChanged) || first) emit published();
}

int PortMonitor::containerCount(const QString& project) const {
    return int(std::count_if(dockerContainers_.cbegin(), dockerContainers_.cend(),
                             [&](const DockerContainer& c) { return c.project == project; }));
}

std::optional<DockerBinding> PortMonitor::dockerBinding(const ListeningPort& port) const {
    return bindingFor(port, docker_);
}

QList<ListeningPort> PortMonitor::hiddenMatches() {
    const QString query = searchQuery(searchText_);
    QList<ListeningPort> matching;
    if (query.isEmpty()) return matching;
    for (const auto& port : hiddenOtherUsers_)
        if (matchesSearch(port, query)) matching.append(port);
    return matching;
}

QList<ListeningPort> PortMonitor::filteredPorts() {
    const QString query = searchQuery(searchText_);
    if (query.isEmpty()) return ports_;
    QList<ListeningPort> matching;
    for (const auto& port : ports_)
        if (matchesSearch(port, query)) matching.append(port);
    return matching;
}

ProcessDetails PortMonitor::details(const ListeningPort& port) const {
    return port.hasProcess() ? details_.value(keyOf(port)) : ProcessDetails{};
}

QCoro::Task<PortMonitor::Described> PortMonitor::describeNew(const QList<ListeningPort>& ports) const {
    QList<ListeningPort> fresh;
    QSet<ProcessKey> seen;
    for (const ListeningPort& port : ports) {
        const ProcessKey key = keyOf(port);
        if (!port.hasProcess() || details_.contains(key) || seen.contains(key)) continue;
        seen.insert(key);
        fresh.append(port);
    }
    if (fresh.isEmpty()) co_return Described{};
    // /proc and the application entries are read off the interface thread: a process stuck in the
    // kernel blocks a read of its command line, as it blocks ps.
    auto describing = QtConcurrent::run([describe = describe, fresh] {
        Described described;
        for (const ListeningPort& port : fresh)
            described.insert(keyOf(port), describe(port));
        return described;
    });
    co_return co_await describing;
}

bool PortMonitor::matchesSearch(const ListeningPort& port, const QString& query) {
    const auto service = services_.constFind(port.id());
    const ProcessDetails process = details(port);

    if (QString::number(port.port).contains(query)) return true;
    // A row without a process has no PID to match, not the 0 that stands for none.
    if (port.hasProcess() && QString::number(port.pid) == query) return true;
    if (port.processName.toLower().contains(query)) return true;
    if (port.udp && QStringLiteral("udp").contains(query)) return true;
    if (port.user.toLower().contains(query)) return true;
    if (service != services_.cend() && ServiceKinds::label(service->kind).toLower().contains(query))
        return true;
    if (process.applicationName.toLower().contains(query)) return true;
    if (process.workingDirectory && process.workingDirectory->toLower().contains(query)) return true;
    if (const auto binding = dockerBinding(port)) {
        const DockerContainer& c = binding->container;
        if (c.name.toLower().contains(query)) return true;
        if (c.project && c.project->toLower().contains(query)) return true;
        if (c.service && c.service->toLower().contains(query)) return true;
    }
    return false;
}

void PortMonitor::setIsPanelVisible(bool visible) {
    const bool opened = visible && !isPanelVisible_;
    assign(isPanelVisible_, visible, &PortMonitor::isPanelVisibleChanged);
    if (!opened) return;
    if (scheduler_.isLooping())
        scheduler_.wake();
    else
        (void)scan();
}

void PortMonitor::start() {
    if (scheduler_.isLooping()) return;
    // Looking before the loop's first pass begins: that pass takes the looks' first starting point.
    look_.setInterval(lookInterval);
    connect(&look_, &QTimer::timeout, this, [this] { (void)lookForChange(); });
    look_.start();
    scheduler_.start();
}

QCoro::Task<> PortMonitor::lookForChange() {
    // With the panel open the loop's own pace is quick enough; a pass that runs sees for itself.
    if (isPanelVisible_ || scheduler_.isScanning() || looking_) co_return;
    QPointer self = this;
    looking_ = true;
    auto looking = lookAtSockets();
    const std::optional<quint64> seen = co_await looking;
    if (!self) co_return;
    looking_ = false;
    const bool changed = seen && lastLook_ && *seen != *lastLook_;
    if (seen) lastLook_ = seen;
    if (changed) {
        lookStartedPass_ = true;
        scheduler_.wake();
    }
}

QList<ListeningPort> PortMonitor::passFilter(QList<ListeningPort> ports) const {
    ports.removeIf([this](const ListeningPort& p) {
        return hiddenProcessNames_.contains(p.processName) || (p.udp && !showUDPListeners_) ||
               (hideSystemServices_ && systemServiceNames().contains(p.processName));
    });
    return ports;
}

ServiceInfo PortMonitor::serviceFor(const ListeningPort& port) const {
    if (const auto it = services_.constFind(port.id()); it != services_.cend()) return *it;
    return classifyPort(port, dockerBinding(port));
}

QCoro::Task<std::expected<void, DockerError>> PortMonitor::containerAction(DockerAction action) {
    QPointer self = this;
    auto running = runDockerAction(std::move(action));
    const auto result = co_await running;
    if (!result || !self) co_return result;
    // The engine takes a moment to let go of the ports.
    co_await QCoro::sleepFor(std::chrono::milliseconds(250));
    if (self) co_await scan();
    co_return result;
}

std::optional<SystemdUnit> PortMonitor::unit(const ListeningPort& port) const {
    if (!systemdRuns || port.cgroup.isEmpty() || dockerBinding(port)) return std::nullopt;
    if (auto service = cgroupService(port.cgroup)) {
        // Another user's own manager answers only to them.
        if (service->manager.user && service->manager.uid != viewerUid) return std::nullopt;
        return service;
    }
    if (!cgroupManager(port.cgroup)) return std::nullopt;
    const auto it = socketUnits_.constFind({port.port, port.udp});
    return it == socketUnits_.cend() ? std::nullopt : std::optional(*it);
}

QCoro::Task<std::expected<void, QString>> PortMonitor::stopUnitOf(SystemdUnit unit) {
    QPointer self = this;
    auto stopping = stopUnit(std::move(unit));
    const auto result = co_await stopping;
    if (self) co_await scan();
    co_return result;
}

QCoro::Task<std::optional<SystemdUnit>> PortMonitor::startedAgain(ListeningPort port, SystemdUnit unit) {
    // systemd starts a service with Restart= again within its RestartSec (100 ms unless set): the port
    // is looked at for a few seconds.
    QPointer self = this;
    for (int look = 0; look < 8 && self; ++look) {
        for (const ListeningPort& p : std::as_const(ports_))
            if (p.port == port.port && p.udp == port.udp && p.id() != port.id() && this->unit(p) == unit)
                co_return unit;
        co_await QCoro::sleepFor(std::chrono::milliseconds(500));
        if (self) co_await scan();
    }
    co_return std::nullopt;
}

QCoro::Task<KillResult> PortMonitor::kill(ListeningPort port, bool force) {
    QPointer self = this;
    // A port a container publishes without any socket of its own has nothing to signal; a socket of
    // the user's own whose process hides its descriptors has no process that can be named.
    if (port.ownSocket && !port.hasProcess())
        co_return std::unexpected(KillError::failed(
            tr("Its process cannot be found: it does not let its descriptors be read, so nothing was signalled")));
    if (!port.canBeEnded())
        co_return std::unexpected(KillError::failed(tr("No process listens on port %1").arg(port.port)));
    const std::optional<SystemdUnit> service = unit(port);
    const KillResult signalled = co_await terminate(port, force);
    if (!signalled || !self) co_return signalled;
    const std::chrono::milliseconds limit = force ? std::chrono::seconds(1) : std::chrono::seconds(3);
    auto waiting = awaitEnd(port, limit);
    const bool exited = co_await waiting;
    if (!self) co_return KillResult{};
    co_await scan();
    if (!exited) co_return std::unexpected(KillError::stillRunning());
    if (service && self) {
        auto watching = startedAgain(port, *service);
        if (const auto back = co_await watching; back && self) {
            const QString text = tr("%1 was started again by systemd").arg(back->displayName());
            startedAgain_.insert({port.port, port.udp}, *back);
            deliver({QStringLiteral("started-again:") + back->name,
                     text,
                     tr("Stop the unit to end it for good."),
                     {},
                     std::nullopt});
            co_return std::unexpected(KillError::failed(text));
        }
    }
    co_return KillResult{};
}

QCoro::Task<PortMonitor::Services> PortMonitor::resolveServices(QList<ListeningPort> ports,
                                                                DockerBindings bindings, bool retryMissed) {
    QPointer self = this;
    Services services;
    QList<ListeningPort> toProbe;
    for (const ListeningPort& port : ports) {
        const QString id = port.id();
        const ServiceInfo info = classifyPort(port, bindingFor(port, bindings));
        if (info.kind != ServiceKind::tcp) {
            services.insert(id, info);
        } else if (probeHits_.contains(id)) {
            services.insert(id, httpService(port.port, port.bindAddress));
        } else {
            services.insert(id, info);
            const int misses = probeMisses_.value(id);
            if (misses < probeMissLimit && (misses == 0 || retryMissed)) toProbe.append(port);
        }
    }

    // Every probe of the pass at once; the slowest bounds the wait.
    std::vector<QCoro::Task<bool>> probes;
    for (const ListeningPort& port : toProbe)
        probes.push_back(probe(urlHost(port.bindAddress), port.port));
    for (qsizetype i = 0; i < toProbe.size(); ++i) {
        const bool answered = co_await probes[size_t(i)];
        if (!self) co_return services;
        const ListeningPort& port = toProbe[i];
        const QString id = port.id();
        if (answered) {
            probeHits_.insert(id);
            probeMisses_.remove(id);
            services.insert(id, httpService(port.port, port.bindAddress));
        } else {
            probeMisses_[id] += 1;
        }
    }

    // Forget ports that are gone, so a server restarted under a new PID is probed afresh.
    QSet<QString> live;
    for (const ListeningPort& port : ports)
        live.insert(port.id());
    probeHits_.removeIf([&](const QString& id) { return !live.contains(id); });
    probeMisses_.removeIf([&](const auto& entry) { return !live.contains(entry.key()); });
    co_return services;
}

QCoro::Task<> PortMonitor::scan() {
    return scheduler_.request();
}

QCoro::Task<> PortMonitor::runPass(quint64 generation) {
    QPointer self = this;
    auto current = [&] { return self && self->scheduler_.isCurrent(generation); };
    const quint64 filters = filterGeneration_;

    // The container listing runs beside the main scan when it is free, or when the engine's forwarder, or
    // a container's row, was listed before.
    const bool dockerListed =
        containersFollowed() || std::any_of(ports_.cbegin(), ports_.cend(), [this](const ListeningPort& p) {
            return mayBeEngine(p) || dockerBinding(p);
        });
    auto containersTask = dockerListed ? scanDocker() : nothing<QList<DockerContainer>>();

    // The looks with the panel closed compare each with the one before. The first of them has nothing to
    // compare with: taken after the first pass, a listener that came in between was its starting point,
    // unseen until the pass 30 s on. So the first is taken here, before the pass looks for itself. A
    // monitor that is not looping (a terminal command, a snapshot) never looks.
    if (!lastLook_ && !isPanelVisible_ && look_.isActive()) {
        auto looking = lookAtSockets();
        const std::optional<quint64> seen = co_await looking;
        if (!current()) co_return;
        if (seen) lastLook_ = seen;
    }

    auto scanned = co_await scanPorts();
    if (!current()) co_return;
    if (!scanned) {
        // The child task is bounded; waiting for it keeps at most one pass's work outstanding.
        co_await containersTask;
        if (!current()) co_return;
        setLastError(scanned.error().description());
        co_return;
    }

    QList<DockerContainer> containers = co_await containersTask;
    if (!current()) co_return;
    if (!dockerListed) {
        // The forwarder has just appeared: list its containers now, after the main scan. Where cgroups
        // name nothing, another user's socket may be a rootful engine's proxy: a look every 10 s at most.
        // A hidden forwarder starts no listing.
        const QList<ListeningPort> visible = passFilter(*scanned);
        const bool engine = std::any_of(visible.cbegin(), visible.cend(), mayBeEngine);
        const auto at = now();
        // Root sees every process of its namespaces: what it cannot place is no proxy of an engine it runs.
        const bool unnamed = viewerUid != 0 && unnamedOtherUsers(visible) &&
                             (!lastUnnamedListing_ || at - *lastUnnamedListing_ >= unnamedListingInterval);
        if (engine || unnamed) {
            if (!engine) lastUnnamedListing_ = at;
            auto lateListing = scanDocker();
            containers = co_await lateListing;
            if (!current()) co_return;
        }
    }
    const DockerBindings bindings = bindingMap(containers);
    // The socket units are asked for when the ports their managers hold change, and once a minute.
    std::optional<SocketUnits> socketUnits;
    if (systemdRuns) {
        QSet<std::pair<quint16, bool>> held;
        for (const ListeningPort& p : std::as_const(*scanned))
            if (!p.cgroup.isEmpty() && cgroupManager(p.cgroup)) held.insert({p.port, p.udp});
        const auto at = now();
        if (!held.isEmpty() && (held != managerHeld_ || !socketUnitsAsked_ ||
                                at - *socketUnitsAsked_ >= std::chrono::minutes(1))) {
            auto asking = listSocketUnits();
            socketUnits = co_await asking;
            if (!current()) co_return;
            managerHeld_ = held;
            socketUnitsAsked_ = at;
        }
    }
    // Other users' listeners are shown while system ports are, and always when a container publishes
    // their port (they are the user's containers); the rest are kept aside for the search to mention.
    QList<ListeningPort> newPorts = passFilter(withPublishedPorts(*scanned, bindings));
    QList<ListeningPort> otherUsers;
    if (!showSystemPorts_) {
        newPorts.removeIf([&](const ListeningPort& p) {
            const bool aside = p.isOtherUsers() && !bindings.contains({p.port, p.udp});
            if (aside) otherUsers.append(p);
            return aside;
        });
    }

    // With the panel closed, a look at the sockets starts a pass whenever they changed, which under churn
    // is every second or two. New ports are probed at once; those that did not answer are asked again at
    // the closed panel's own pace, as the loop alone would, not by every pass a change started.
    const auto passTime = std::chrono::steady_clock::now();
    const bool retryMissed = !std::exchange(lookStartedPass_, false) || !missedProbedAgain_ ||
                             passTime - *missedProbedAgain_ >= hiddenInterval;
    if (retryMissed) missedProbedAgain_ = passTime;
    auto describing = describeNew(newPorts);
    auto resolving = resolveServices(newPorts, bindings, retryMissed);
    const Services services = co_await resolving;
    if (!current()) co_return;
    Described described = co_await describing;
    if (!current()) co_return;

    if (socketUnits) socketUnits_ = std::move(*socketUnits);
    // A unit said to have started again stops being news once it no longer listens there.
    startedAgain_.removeIf([&](const auto& entry) {
        return std::none_of(newPorts.cbegin(), newPorts.cend(), [&](const ListeningPort& p) {
            return p.port == entry.key().first && p.udp == entry.key().second;
        });
    });
    publish(newPorts, otherUsers, services, containers, bindings, std::move(described), filters);
}

bool PortMonitor::wasStartedAgain(const ListeningPort& port) const {
    const auto it = startedAgain_.constFind({port.port, port.udp});
    return it != startedAgain_.cend() && unit(port) == *it;
}

void PortMonitor::publish(const QList<ListeningPort>& newPorts, const QList<ListeningPort>& otherUsers,
                          const Services& services, const QList<DockerContainer>& containers,
                          const DockerBindings& bindings, Described described, quint64 filters) {
    // One step with no wait inside, so a view never sees half of a pass. Details are kept while their
    // process listens, and are in place before any view hears of the ports.
    QSet<ProcessKey> listening;
    for (const auto& port : newPorts)
        listening.insert(keyOf(port));
    details_.removeIf([&](const auto& entry) { return !listening.contains(entry.key()); });
    details_.insert(described);
    // Nothing is announced on the first pass, nor on the first after a filter change: those ports were
    // there before, they only came into view. The ids known before are gathered only when it may count.
    const bool notify = readBool(*defaults_, notifyOnNewPortsKey).value_or(false);
    if (!notify) notifications_.reset();
    const bool announce = hasScannedOnce_ && notify;
    const bool portsDiffer = ports_ != newPorts;
    QSet<QString> known;
    if (announce && portsDiffer)
        for (const auto& port : ports_)
            known.insert(port.id());

    // Every field first, then the signals: a view that reads inside any of them sees the whole pass.
    const bool servicesDiffer = services_ != services;
    const bool containersDiffer = dockerContainers_ != containers;
    const bool bindingsDiffer = containersDiffer && docker_ != bindings;
    const bool errorCleared = lastError_.has_value();
    const bool first = !std::exchange(hasFinishedPass_, true);
    const bool hiddenDiffer = hiddenOtherUsers_ != otherUsers;
    if (hiddenDiffer) hiddenOtherUsers_ = otherUsers;
    if (portsDiffer) ports_ = newPorts;
    if (servicesDiffer) services_ = services;
    if (containersDiffer) dockerContainers_ = containers;
    if (bindingsDiffer) docker_ = bindings;
    lastError_.reset();
    if (portsDiffer) emit portsChanged();
    if (servicesDiffer) emit servicesChanged();
    if (containersDiffer) emit dockerContainersChanged();
    if (bindingsDiffer) emit dockerChanged();
    if (errorCleared) emit lastErrorChanged();
    if (portsDiffer || servicesDiffer || containersDiffer || bindingsDiffer || errorCleared || hiddenDiffer ||
        first)
        emit published();
    if (announce) {
        // Every pass, with news or without: what the limits held back goes out when they allow.
        QList<NewPort> fresh;
        QSet<QString> listed;
        for (const auto& port : newPorts) {
            listed.insert(port.id());
            if (portsDiffer && !known.contains(port.id())) fresh.append({port, dockerBinding(port)});
        }
        notifications_.announce(fresh, listed);
    }
    if (filters == filterGeneration_) assign(hasScannedOnce_, true, &PortMonitor::hasScannedOnceChanged);
}

NotificationRequest PortMonitor::newPortRequest(const ListeningPort& port,
                                                const std::optional<DockerBinding>& binding) const {
    return notifications_.newPortRequest(port, binding);
}

