#include "CgroupPaths.h"

#include "ProcessQueries.h"

#include <QFile>
#include <QFileInfo>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// mountinfo writes a space, tab, newline and backslash in a path as three octal digits.
QString unescapeMountPath(const QByteArray& field) {
    QByteArray out;
    for (qsizetype i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size()) {
            bool ok = false;
            const int value = field.mid(i + 1, 3).toInt(&ok, 8);
            if (ok && value < 256) {
                out += char(value);
                i += 3;
                continue;
            }
        }
        out += field[i];
    }
    return QFile::decodeName(out);
}

// The cgroup id of a folder: its file handle, which the kernel gives without any privilege.
std::optional<quint64> cgroupId(int directoryFd, const char* name) {
    constexpr unsigned room = 64;
    alignas(file_handle) unsigned char storage[sizeof(file_handle) + room] = {};
    auto* handle = reinterpret_cast<file_handle*>(storage);
    handle->handle_bytes = room;
    int mountId = 0;
    if (::name_to_handle_at(directoryFd, name, handle, &mountId, 0) != 0) return std::nullopt;
    if (handle->handle_bytes < sizeof(quint64)) return std::nullopt;
    quint64 id;
    std::memcpy(&id, handle->f_handle, sizeof id);
    return id;
}

// systemd writes a "-" inside a name as "\x2d", and every byte it does not keep likewise: the bytes
// are UTF-8 once unescaped ("\xc3\xa9" is one "é"). A NUL makes no name.
std::optional<QString> unescapeUnitName(QStringView text) {
    const QByteArray in = text.toUtf8(); // the escapes are ASCII, and stay as they are
    QByteArray bytes;
    for (qsizetype i = 0; i < in.size(); ++i) {
        if (in[i] == '\\' && i + 3 < in.size() && in[i + 1] == 'x') {
            bool ok = false;
            const uint value = in.mid(i + 2, 2).toUInt(&ok, 16);
            if (ok) {
                if (value == 0) return std::nullopt;
                bytes += char(value);
                i += 3;
                continue;
            }
        }
        bytes += in[i];
    }
    return QString::fromUtf8(bytes);
}

// "app[-LAUNCHER]-APPID-RANDOM.scope" and "app[-LAUNCHER]-APPID[@RANDOM].service", the names desktops
// give the cgroups of the applications they start; an application id holds no unescaped "-".
std::optional<QString> applicationId(QStringView name) {
    const bool scope = name.endsWith(u".scope");
    QStringView body = name.sliced(4).chopped(scope ? 6 : 8); // without "app-" and the suffix
    if (const qsizetype at = body.indexOf(u'@'); !scope && at >= 0) body = body.first(at);
    QList<QStringView> parts;
    for (const auto part : body.split(u'-'))
        parts.append(part);
    if (scope && parts.size() > 1) parts.removeLast();
    if (parts.isEmpty() || parts.last().isEmpty()) return std::nullopt;
    return unescapeUnitName(parts.last());
}
} // namespace

CgroupPaths::CgroupPaths(QString mount) : mount_(std::move(mount)) {}

QString cgroup2Mount(const QString& mountInfoPath) {
    const auto text = readWholeFile(mountInfoPath);
    if (!text) return {};
    for (const QByteArray& line : text->split('\n')) {
        // ID PARENT MAJOR:MINOR ROOT MOUNT-POINT OPTIONS [OPTIONAL…] - TYPE SOURCE SUPER-OPTIONS
        const QList<QByteArray> fields = line.split(' ');
        const qsizetype separator = fields.indexOf("-");
        if (separator < 5 || separator + 1 >= fields.size()) continue;
        if (fields[separator + 1] == "cgroup2") return unescapeMountPath(fields[4]);
    }
    return {};
}

void CgroupPaths::walk() {
    ++walkCount_;
    if (mount_.isEmpty()) return;
    const QByteArray root = QFile::encodeName(mount_);
    if (const auto id = cgroupId(AT_FDCWD, root.constData())) paths_.insert(*id, QStringLiteral("/"));
    // Depth first, each folder opened relative to its parent; a cgroup removed meanwhile is skipped.
    struct Level {
        DIR* dir;
        QString path;
    };
    QList<Level> stack;
    const int rootFd = ::open(root.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (rootFd < 0) return;
    if (DIR* dir = ::fdopendir(rootFd))
        stack.append({dir, QString()});
    else
        ::close(rootFd);
    constexpr qsizetype depthLimit = 64;
    while (!stack.isEmpty()) {
        Level& level = stack.last();
        const dirent* entry = ::readdir(level.dir);
        if (!entry) {
            ::closedir(level.dir);
            stack.removeLast();
            continue;
        }
        if (entry->d_type != DT_DIR || entry->d_name[0] == '.') continue;
        const int parentFd = ::dirfd(level.dir);
        const QString path = level.path + u'/' + QFile::decodeName(entry->d_name);
        if (const auto id = cgroupId(parentFd, entry->d_name)) paths_.insert(*id, path);
        if (stack.size() >= depthLimit) continue;
        const int childFd = ::openat(parentFd, entry->d_name, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (childFd < 0) continue;
        if (DIR* child = ::fdopendir(childFd))
            stack.append({child, path}); // `level` may move now; it is not used again this round
        else
            ::close(childFd);
    }
}

QString CgroupPaths::path(quint64 id) {
    using namespace std::chrono_literals;
    if (id == 0) return {};
    if (const auto it = paths_.constFind(id); it != paths_.cend()) return *it;
    const auto time = now();
    if (const auto it = unknown_.constFind(id); it != unknown_.cend() && time - *it < 1min) return {};
    walk();
    if (const auto it = paths_.constFind(id); it != paths_.cend()) {
        unknown_.remove(id);
        return *it;
    }
    unknown_.insert(id, time);
    return {};
}

std::optional<QString> cgroupUnitName(QStringView path) {
    // The innermost component that names a unit: a service below an application slice is that
    // service, not the user's manager above it. A scope of no application's own below an application's
    // slice (a terminal's shell, "app-org.gnome.Terminal.slice/vte-spawn-….scope") is that application.
    const auto components = path.split(u'/', Qt::SkipEmptyParts);
    for (auto it = components.crbegin(); it != components.crend(); ++it) {
        const QStringView name = *it;
        if (name.startsWith(u"app-") && (name.endsWith(u".scope") || name.endsWith(u".service")))
            return applicationId(name);
        if (name.startsWith(u"app-") && name.endsWith(u".slice") && name.size() > 10) {
            // A slice's "-" separate its ancestors: the last part is the application's id.
            const QStringView body = name.chopped(6);
            return unescapeUnitName(body.sliced(body.lastIndexOf(u'-') + 1));
        }
        if (name.endsWith(u".service") && !name.startsWith(u"user@") && name.size() > 8)
            return unescapeUnitName(name.chopped(8));
    }
    return std::nullopt;
}

namespace {
// "user@1000.service": the uid of the user manager a component names.
std::optional<quint32> userManagerUid(QStringView component) {
    if (!component.startsWith(u"user@") || !component.endsWith(u".service")) return std::nullopt;
    bool ok = false;
    const quint32 uid = component.sliced(5, component.size() - 5 - 8).toUInt(&ok);
    return ok ? std::optional(uid) : std::nullopt;
}

// What a manager holds directly below its slices: its first component that is no slice, with the
// manager it belongs to. A path through anything else (a container's own manager below a scope, a
// delegated subtree) belongs to no manager this user can ask.
std::optional<std::pair<QStringView, UnitManager>> managedComponent(QStringView path) {
    UnitManager manager;
    bool inUserManager = false;
    for (const QStringView name : path.split(u'/', Qt::SkipEmptyParts)) {
        if (name.endsWith(u".slice")) continue;
        if (const auto uid = userManagerUid(name); uid && !inUserManager) {
            manager = {true, *uid};
            inUserManager = true;
            continue;
        }
        return std::pair{name, manager};
    }
    return std::nullopt;
}
} // namespace

bool systemdRunsMachine() {
    return QFileInfo(QStringLiteral("/run/systemd/system")).isDir();
}

QString SystemdUnit::displayName() const {
    const qsizetype dot = name.lastIndexOf(u'.');
    return unescapeUnitName(dot > 0 ? QStringView(name).first(dot) : QStringView(name)).value_or(name);
}

std::optional<SystemdUnit> cgroupService(QStringView path) {
    const auto managed = managedComponent(path);
    if (!managed) return std::nullopt;
    const QStringView name = managed->first;
    if (!name.endsWith(u".service") || name.size() <= 8 || name.startsWith(u"app-") || userManagerUid(name) ||
        !unescapeUnitName(name))
        return std::nullopt;
    return SystemdUnit{name.toString(), managed->second};
}

std::optional<UnitManager> cgroupManager(QStringView path) {
    const auto managed = managedComponent(path);
    if (!managed || managed->first != u"init.scope") return std::nullopt;
    return managed->second;
}

bool cgroupNamesEngine(QStringView path) {
    static const QStringList services{"docker.service", "containerd.service", "podman.service"};
    const auto components = path.split(u'/', Qt::SkipEmptyParts);
    for (const QStringView name : components)
        if (services.contains(name) || name.startsWith(u"libpod-")) return true;
    return false;
}
