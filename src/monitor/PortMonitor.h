#pragma once

#include "NotificationController.h"
#include "PassScheduler.h"
#include "ProcessDetails.h"
#include "discovery/CgroupPaths.h"
#include "discovery/ListeningPort.h"
#include "discovery/ProcessTermination.h"
#include "docker/ContainerActions.h"
#include "docker/ContainerListing.h"
#include "services/ServiceKind.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QSettings>
#include <QTimer>
#include <chrono>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <unistd.h>

// The container behind a port that the engine's forwarder holds, in a map of bindings.
std::optional<DockerBinding> bindingFor(const ListeningPort& port, const DockerBindings& bindings);

// A port's service: by the container's port and names behind a forwarder, else by the process.
ServiceInfo classifyPort(const ListeningPort& port, const std::optional<DockerBinding>& binding);

// The scanned ports with a row, without process or socket, for every port a container publishes that
// nothing is listening on (an engine that forwards in the kernel); sorted by port, then PID.
QList<ListeningPort> withPublishedPorts(QList<ListeningPort> ports, const DockerBindings& bindings);

// The search text as it is matched: without leading and trailing spaces and tabs (line breaks stay),
// in lower case.
QString searchQuery(const QString& searchText);

// The one model object: the published listening ports and everything known about them, the user's
// settings, and the scan pass with the loop that repeats it. Views read its properties and call its
// operations; it reaches the outside world only through the injected operations below.
class PortMonitor : public QObject {
    Q_OBJECT
    Q_PROPERTY(QList<ListeningPort> ports READ ports NOTIFY portsChanged)
    Q_PROPERTY(Services services READ services NOTIFY servicesChanged)
    Q_PROPERTY(QList<DockerContainer> dockerContainers READ dockerContainers NOTIFY dockerContainersChanged)
    Q_PROPERTY(DockerBindings docker READ docker NOTIFY dockerChanged)
    Q_PROPERTY(std::optional<QString> lastError READ lastError NOTIFY lastErrorChanged)
    Q_PROPERTY(bool isScanning READ isScanning NOTIFY isScanningChanged)
    Q_PROPERTY(QString searchText READ searchText WRITE setSearchText NOTIFY searchTextChanged)
    Q_PROPERTY(bool isPanelVisible READ isPanelVisible WRITE setIsPanelVisible NOTIFY isPanelVisibleChanged)
    Q_PROPERTY(
        bool showSystemPorts READ showSystemPorts WRITE setShowSystemPorts NOTIFY showSystemPortsChanged)
    Q_PROPERTY(bool hideSystemServices READ hideSystemServices WRITE setHideSystemServices NOTIFY
                   hideSystemServicesChanged)
    Q_PROPERTY(QSet<QString> hiddenProcessNames READ hiddenProcessNames NOTIFY hiddenProcessNamesChanged)
    Q_PROPERTY(bool hasScannedOnce READ hasScannedOnce NOTIFY hasScannedOnceChanged)
    Q_PROPERTY(bool hasFinishedPass READ hasFinishedPass NOTIFY published)

public:
    using Services = QHash<QString, ServiceInfo>;
    using ScanPortsResult = std::expected<QList<ListeningPort>, ScanError>;
    using ScanPorts = std::function<QCoro::Task<ScanPortsResult>()>;
    using ScanDocker = std::function<QCoro::Task<QList<DockerContainer>>()>;
    using Probe = std::function<QCoro::Task<bool>(QString host, quint16 port)>;
    using OpenURL = std::function<void(const QUrl&)>;
    using CanOpenURL = std::function<bool(const QUrl&)>;
    using Deliver = std::function<void(const NotificationRequest&)>;
    // Signals a port's process, or the holders of its socket when the process cannot be seen.
    using Terminate = std::function<QCoro::Task<KillResult>(ListeningPort port, bool force)>;
    // True once a signalled port's listener has gone, false when it is still there at the deadline.
    using AwaitEnd = std::function<QCoro::Task<bool>(ListeningPort port, std::chrono::milliseconds timeout)>;
    using Now = std::function<std::chrono::steady_clock::time_point()>;
    using RunDockerAction = std::function<QCoro::Task<std::expected<void, DockerError>>(DockerAction)>;
    // A new process's details; runs off the interface thread.
    using Describe = std::function<ProcessDetails(const ListeningPort&)>;
    // A number that changes whenever the set of listening sockets does (nothing when it cannot be told),
    // looked for far more cheaply than a pass: one dump of the kernel's socket tables, no process read.
    using LookAtSockets = std::function<QCoro::Task<std::optional<quint64>>()>;

    // How many unanswered probes a port gets before it is left alone.
    static constexpr int probeMissLimit = 10;
    // How often other users' listeners in cgroups that name nothing may start a container listing.
    static constexpr std::chrono::seconds unnamedListingInterval{10};

    explicit PortMonitor(std::unique_ptr<QSettings> defaults, QObject* parent = nullptr);
    ~PortMonitor() override;

    const QList<ListeningPort>& ports() const { return ports_; }
    const Services& services() const { return services_; }
    const QList<DockerContainer>& dockerContainers() const { return dockerContainers_; }
    const DockerBindings& docker() const { return docker_; }
    const std::optional<QString>& lastError() const { return lastError_; }
    bool isScanning() const { return scheduler_.isScanning(); }
    const QString& searchText() const { return searchText_; }
    bool isPanelVisible() const { return isPanelVisible_; }
    bool showSystemPorts() const { return showSystemPorts_; }
    bool showUDPListeners() const { return showUDPListeners_; }
    bool hideSystemServices() const { return hideSystemServices_; }
    const QSet<QString>& hiddenProcessNames() const { return hiddenProcessNames_; }
    bool hasScannedOnce() const { return hasScannedOnce_; }
    // Whether any pass has ended, with ports or with an error: until then an empty list means nothing.
    bool hasFinishedPass() const { return hasFinishedPass_; }
    QSettings& defaults() const { return *defaults_; }
    // What the last pass learnt of a listed port's process; nothing known yet (a process without a PID,
    // or one the pass has not described) gives empty details.
    ProcessDetails details(const ListeningPort& port) const;
    const QSet<QString>& probeHits() const { return probeHits_; }
    const QHash<QString, int>& probeMisses() const { return probeMisses_; }

    void setSearchText(const QString& text);
    void setIsPanelVisible(bool visible);
    void setShowSystemPorts(bool show);
    void setShowUDPListeners(bool show);
    void setHideSystemServices(bool hide);

    // One scan pass. A request that arrives while a pass runs is not lost: one more pass follows the
    // running one, however many requests came, and the request ends when that pass has ended.
    QCoro::Task<> scan();

    // Starts the scan loop; later calls do nothing.
    void start();

    // The published ports that match the search field, in order.
    QList<ListeningPort> filteredPorts();
    // Other users' listeners left out of `ports` while system ports are hidden; a pass replaces them, and
    // a change alone is told by `published`.
    const QList<ListeningPort>& hiddenOtherUsers() const { return hiddenOtherUsers_; }
    // Those of them the search field matches, so that a search for a port in use never reads as no match.
    QList<ListeningPort> hiddenMatches();
    // `query` is already trimmed and lower-cased.
    bool matchesSearch(const ListeningPort& port, const QString& query);
    // Hides a process name and removes its rows at once.
    void hideProcess(const QString& name);
    void setHiddenProcessNames(const QSet<QString>& names);
    // Running containers of a compose project.
    int containerCount(const QString& project) const;
    // The container behind a port the container engine's forwarder holds.
    std::optional<DockerBinding> dockerBinding(const ListeningPort& port) const;
    // The systemd unit a listener belongs to: the service its socket was opened in, or the socket unit
    // whose manager holds it. None for a container's port, nor where systemd does not run.
    std::optional<SystemdUnit> unit(const ListeningPort& port) const;
    // The services of a new port list; probes the plain TCP ports that may still answer HTTP. Those
    // that did not answer before are asked again unless `retryMissed` is false.
    QCoro::Task<Services> resolveServices(QList<ListeningPort> ports, DockerBindings bindings,
                                          bool retryMissed = true);
    // The unit, when a listener of its on the port other than `port` appears within a few seconds.
    QCoro::Task<std::optional<SystemdUnit>> startedAgain(ListeningPort port, SystemdUnit unit);
    // The published service of a port, or its classification while the monitor has none yet.
    ServiceInfo serviceFor(const ListeningPort& port) const;

    // Stops a container or takes a compose service or project down, then, once the engine has had a
    // moment to let go of the ports, scans again; a failed action changes nothing and is not followed
    // by a scan.
    QCoro::Task<std::expected<void, DockerError>> containerAction(DockerAction action);
    // Stops a unit through systemd, then looks at the ports again.
    QCoro::Task<std::expected<void, QString>> stopUnitOf(SystemdUnit unit);
    // Whether systemd started a port's unit again after its process was killed here.
    bool wasStartedAgain(const ListeningPort& port) const;

    // Ends a port's process: the signal, a wait of 3 s (1 s when forced) for it to go, a rescan, and
    // `stillRunning` for a survivor.
    QCoro::Task<KillResult> kill(ListeningPort port, bool force);

    // The notification of one new port, with the buttons it can offer.
    NotificationRequest newPortRequest(const ListeningPort& port,
                                       const std::optional<DockerBinding>& binding) const;
    // Hears the user's choice on the monitor's notifications.
    NotificationResponder* responder() { return notifications_.responder(); }

    // Injected operations: everything the monitor does outside itself. The program wires the real ones
    // (app/); until then the monitor sees no ports and does nothing outside.
    ScanPorts scanPorts = []() -> QCoro::Task<ScanPortsResult> {
        co_return std::unexpected(ScanError{QStringLiteral("no scanner"), ScanError::Case::socketScanFailed});
    };
    ScanDocker scanDocker = []() -> QCoro::Task<QList<DockerContainer>> { co_return {}; };
    // systemd's units: whether systemd runs the machine, the socket units listening, and a unit's stop
    // (done once the unit's job has ended).
    bool systemdRuns = false;
    std::function<QCoro::Task<SocketUnits>()> listSocketUnits = []() -> QCoro::Task<SocketUnits> {
        co_return {};
    };
    std::function<QCoro::Task<std::expected<void, QString>>(SystemdUnit)> stopUnit =
        [](SystemdUnit) -> QCoro::Task<std::expected<void, QString>> {
        co_return std::unexpected(QStringLiteral("no systemd here"));
    };
    // Whether `scanDocker` costs nothing now (the engines' events keep its answer): every pass then lists
    // the containers, with or without a forwarder in sight.
    std::function<bool()> containersFollowed = [] { return false; };
    Probe probe = [](QString, quint16) -> QCoro::Task<bool> { co_return false; };
    OpenURL openURL = [](const QUrl&) {};
    CanOpenURL canOpenURL = [](const QUrl&) { return false; };
    Deliver deliver = [](const NotificationRequest&) {};
    Terminate terminate = [](ListeningPort, bool) -> QCoro::Task<KillResult> {
        co_return std::unexpected(KillError::failed(QStringLiteral("nothing can end processes here")));
    };
    // Nothing is known to have ended until the program says how to tell.
    AwaitEnd awaitEnd = [](ListeningPort, std::chrono::milliseconds) -> QCoro::Task<bool> { co_return false; };
    RunDockerAction runDockerAction = [](DockerAction) -> QCoro::Task<std::expected<void, DockerError>> {
        co_return std::unexpected(DockerError::failed(QStringLiteral("no container engine here")));
    };
    Now now = std::chrono::steady_clock::now; // the clock of the notification limits
    Describe describe = [](const ListeningPort&) { return ProcessDetails{}; };
    LookAtSockets lookAtSockets = []() -> QCoro::Task<std::optional<quint64>> { co_return std::nullopt; };

    // Who runs the program: another user's sockets that no cgroup names may be a rootful engine's
    // proxy only to someone who cannot see root's processes.
    quint32 viewerUid = ::geteuid();

    std::chrono::milliseconds visibleInterval{2000};
    std::chrono::milliseconds hiddenInterval{30000};
    // With the panel closed, how often the sockets are looked at between passes: a listener that comes or
    // goes starts a pass at once, so the tray's count and the notification follow within this.
    std::chrono::milliseconds lookInterval{1500};
    // Longer than any pass can take with every outside tool bounded: the main scan and a late container
    // listing one after the other, each at its time-out plus the runner's 3 s, then the probes. A pass
    // still running then is abandoned with an error, so nothing can stop the loop.
    std::chrono::milliseconds passBound{(5 + 3) * 1000 + (5 + 3) * 1000 + 500 + 2000};

signals:
    void portsChanged();
    void servicesChanged();
    void dockerContainersChanged();
    void dockerChanged();
    void lastErrorChanged();
    void isScanningChanged();
    void searchTextChanged();
    void isPanelVisibleChanged();
    void showSystemPortsChanged();
    void showUDPListenersChanged();
    void hideSystemServicesChanged();
    void hiddenProcessNamesChanged();
    void hasScannedOnceChanged();
    // Once after the change signals of any change to the published ports, services, containers or error
    // (a pass, a failed pass, a hidden process): views that show several of them redraw here, once.
    void published();

private:
    QCoro::Task<> runPass(quint64 generation);
    QList<ListeningPort> passFilter(QList<ListeningPort> ports) const;
    QCoro::Task<> lookForChange();
    void setLastError(std::optional<QString> error);
    void setFilterSetting(bool& field, bool value, const QString& key, void (PortMonitor::*changed)());
    // `filters` is the filter generation the pass started under.
    // PID, start and name: a reused PID is another process, and one that ran another program (exec)
    // is described again.
    struct ProcessKey {
        qint32 pid;
        quint64 startTicks;
        QString name;
        bool operator==(const ProcessKey&) const = default;
        friend size_t qHash(const ProcessKey& key, size_t seed = 0) {
            return qHashMulti(seed, key.pid, key.startTicks, key.name);
        }
    };
    using Described = QHash<ProcessKey, ProcessDetails>;
    static ProcessKey keyOf(const ListeningPort& port) {
        return {port.pid, port.startTicks, port.processName};
    }
    // The details of the processes among the ports that no pass has described yet.
    QCoro::Task<Described> describeNew(const QList<ListeningPort>& ports) const;
    void publish(const QList<ListeningPort>& newPorts, const QList<ListeningPort>& otherUsers,
                 const Services& services, const QList<DockerContainer>& containers,
                 const DockerBindings& bindings, Described described, quint64 filters);
    void filtersChanged();

    // Stores value and signals, unless it equals what is there; says whether it changed.
    template <typename T> bool assign(T& field, const T& value, void (PortMonitor::*changed)()) {
        if (field == value) return false;
        field = value;
        emit(this->*changed)();
        return true;
    }

    QList<ListeningPort> ports_;
    Services services_;
    QList<DockerContainer> dockerContainers_;
    SocketUnits socketUnits_;
    QHash<std::pair<quint16, bool>, SystemdUnit> startedAgain_;
    QSet<std::pair<quint16, bool>> managerHeld_; // the ports whose socket units were last asked for
    std::optional<std::chrono::steady_clock::time_point> socketUnitsAsked_;
    DockerBindings docker_;
    std::optional<QString> lastError_;
    QString searchText_;
    bool isPanelVisible_ = false;
    bool showSystemPorts_ = false;
    QTimer look_;
    std::optional<quint64> lastLook_;
    bool looking_ = false;
    bool lookStartedPass_ = false; // the pass the loop runs next was started early by a look
    std::optional<std::chrono::steady_clock::time_point> missedProbedAgain_;
    bool showUDPListeners_ = true;
    bool hideSystemServices_ = true;
    QSet<QString> hiddenProcessNames_;
    bool hasScannedOnce_ = false;
    bool hasFinishedPass_ = false;

    std::unique_ptr<QSettings> defaults_;
    NotificationController notifications_;
    Described details_;
    QList<ListeningPort> hiddenOtherUsers_;
    std::optional<std::chrono::steady_clock::time_point> lastUnnamedListing_;
    QSet<QString> probeHits_;
    QHash<QString, int> probeMisses_;
    quint64 filterGeneration_ = 0; // counts filter changes
    PassScheduler scheduler_;
};
