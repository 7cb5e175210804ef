#pragma once

#include <QHash>
#include <QSet>
#include <QString>
#include <chrono>
#include <functional>
#include <optional>

// The cgroup2 mount point of this process's mount namespace, from /proc/self/mountinfo; empty when
// there is none.
QString cgroup2Mount(const QString& mountInfoPath = QStringLiteral("/proc/self/mountinfo"));

// The kernel names a socket's cgroup by number only. On a systemd machine the cgroup's path names the
// unit or application that opened it, which is the best name there is for a listener whose process
// this user may not look at. The numbers are the cgroup2 folders' file handles, which anyone may read.
class CgroupPaths {
public:
    // `mount` is where the cgroup2 hierarchy is mounted; empty when there is none.
    explicit CgroupPaths(QString mount = cgroup2Mount());

    // The cgroup's path under the mount ("/system.slice/ssh.service", "/" for the root), or an empty
    // text when the number names no cgroup that exists. The folders are walked once and again for a
    // number not seen before; a number still unknown after that is looked for again at most once a
    // minute (a cgroup made while the folders were walked, or one the walk could not open then).
    QString path(quint64 id);

    // The time, for tests.
    std::function<std::chrono::steady_clock::time_point()> now = std::chrono::steady_clock::now;

    const QString& mount() const { return mount_; }

    // How many times the folders were walked, for tests.
    int walkCount() const { return walkCount_; }

private:
    void walk();

    QString mount_;
    QHash<quint64, QString> paths_;
    QHash<quint64, std::chrono::steady_clock::time_point> unknown_; // when each was last looked for
    int walkCount_ = 0;
};

// The systemd unit a cgroup path belongs to, as a user knows it: a service without ".service"
// ("postgresql@15-main"), an application's id for the scope or service a desktop started it in
// ("org.gnome.Terminal"); nothing for slices, sessions, the user manager and anything else.
std::optional<QString> cgroupUnitName(QStringView path);

// Which systemd manager runs a unit: the system's, or a user's (`uid`).
struct UnitManager {
    bool user = false;
    quint32 uid = 0;
    bool operator==(const UnitManager&) const = default;
};

// A systemd unit, as systemd's own interface names it ("postgresql@15-main.service", "cups.socket").
struct SystemdUnit {
    QString name;
    UnitManager manager;
    bool operator==(const SystemdUnit&) const = default;

    bool isSocket() const { return name.endsWith(QStringLiteral(".socket")); }
    // As a person knows it: without the suffix, unescaped ("postgresql@15-main").
    QString displayName() const;
};

// Whether systemd runs this machine (as sd_booted tells): without it no listener has a unit.
bool systemdRunsMachine();

// The socket units that listen, by port and protocol (true: UDP).
using SocketUnits = QHash<std::pair<quint16, bool>, SystemdUnit>;

// The service a cgroup path is: a ".service" right below the system manager's slices, or below a
// user manager's (".../user@1000.service/app.slice/NAME.service"). A desktop's application services
// ("app-…") are named by cgroupUnitName instead, and a cgroup below anything else (another machine's
// manager in a container, a scope) is no unit of a manager here.
std::optional<SystemdUnit> cgroupService(QStringView path);

// The manager whose own cgroup a path is ("/init.scope", ".../user@1000.service/init.scope"): a socket
// opened there is a socket unit's.
std::optional<UnitManager> cgroupManager(QStringView path);

// Whether a cgroup path belongs to a container engine (Docker's or containerd's service, Podman's
// service or a libpod scope), whose forwarders hold the ports that containers publish.
bool cgroupNamesEngine(QStringView path);
