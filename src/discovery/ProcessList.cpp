/*
 * Keeps a list of PIDs current by extending it with the range the kernel gave out between two
 * calls, and reads the whole /proc directory when that range cannot be relied on. The first
 * `now()` lists everything, because `last_` is still empty; later calls compare fresh counters
 * with `last_` and check each new PID by itself. `whole()` replaces the known PIDs, while the
 * short way just adds to them. The state has no lock, so calls on one object must not overlap.
 */
#include "ProcessList.h"

#include <QFile>
#include <charconv>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

namespace {
// A small file of /proc read at once; nothing when it cannot be read.
std::optional<QByteArray> readSmall(const QByteArray& path, qsizetype room) {
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    QByteArray text(room, Qt::Uninitialized);
    const ssize_t n = ::read(fd, text.data(), size_t(room));
    ::close(fd);
    if (n <= 0) return std::nullopt;
    text.truncate(n);
    return text;
}

// Skipping the blanks needs no bound, since QByteArray keeps a NUL after its data and that stops
// the loop.
template <typename T> std::optional<T> numberAfter(const QByteArray& text, QByteArrayView label) {
    const qsizetype at = text.indexOf(label);
    if (at < 0) return std::nullopt;
    const char* begin = text.constData() + at + label.size();
    while (*begin == ' ' || *begin == '\t')
        ++begin;
    T value{};
    const auto [end, error] = std::from_chars(begin, text.constData() + text.size(), value);
    if (error != std::errc{} || end == begin) return std::nullopt;
    return value;
}

// /proc/self links to the reader's PID as that /proc numbers it, so a different number means its
// counters belong to another namespace. A folder without the link gives false too.
bool ownNamespace(const QString& procRoot) {
    char link[32];
    const ssize_t n =
        ::readlink(QFile::encodeName(procRoot + QStringLiteral("/self")).constData(), link, sizeof link);
    qint32 pid = 0;
    return n > 0 && std::from_chars(link, link + n, pid).ec == std::errc{} && pid == qint32(::getpid());
}
} // namespace

ProcessList::ProcessList(QString procRoot)
    : procRoot_(std::move(procRoot)), countersApply_(ownNamespace(procRoot_)) {}

std::optional<ProcessList::Counters> ProcessList::counters() const {
    if (!countersApply_) return std::nullopt;
    const QByteArray root = QFile::encodeName(procRoot_);
    // "0.52 0.58 0.59 1/467 12345": the last is the PID given out last.
    const auto load = readSmall(root + "/loadavg", 128);
    const auto stat = readSmall(root + "/stat", 1 << 16);
    if (!load || !stat) return std::nullopt;
    const qsizetype space = load->lastIndexOf(' ');
    Counters now;
    const QByteArrayView last = QByteArrayView(*load).sliced(space + 1).trimmed();
    if (std::from_chars(last.begin(), last.end(), now.lastPid).ec != std::errc{}) return std::nullopt;
    const auto forks = numberAfter<quint64>(*stat, "\nprocesses ");
    if (!forks) return std::nullopt;
    now.forks = *forks;
    return now;
}

bool ProcessList::isProcess(qint32 pid) const {
    const auto status = readSmall(
        QFile::encodeName(procRoot_ + u'/' + QString::number(pid) + QStringLiteral("/status")), 512);
    return status && numberAfter<qint32>(*status, "\nTgid:") == pid;
}

std::optional<QList<qint32>> ProcessList::whole() {
    // The counters first: a process started while /proc is listed is then looked at again by the next
    // call, never missed.
    const auto counted = counters();
    QList<qint32> pids;
    DIR* proc = ::opendir(QFile::encodeName(procRoot_).constData());
    if (!proc) return std::nullopt;
    // The names are read in place, with no text made of each.
    while (const dirent* entry = ::readdir(proc)) {
        const char* name = entry->d_name;
        if (name[0] < '1' || name[0] > '9') continue; // ".", "self", "sys"…
        const char* end = name + std::strlen(name);
        qint32 pid = 0;
        if (const auto [at, error] = std::from_chars(name, end, pid); error == std::errc{} && at == end)
            pids.append(pid);
    }
    ::closedir(proc);
    ++wholeCount_;
    // When the counters could not be read this stores nothing, which makes the next `now()` list
    // /proc again.
    last_ = counted;
    known_ = pids;
    knownSet_ = QSet<qint32>(pids.cbegin(), pids.cend());
    lastWhole_ = clock();
    return pids;
}

std::optional<ProcessList::Pids> ProcessList::now() {
    const auto counted = last_ ? counters() : std::nullopt;
    // Each fork uses up a PID, so more forks than the distance between the two last PIDs means the
    // numbering wrapped. From 4000 to 4010 with 10 forks the range holds; with 32,000 forks it
    // does not, though the PIDs look the same.
    const bool rangeHolds = counted && counted->lastPid >= last_->lastPid &&
                            counted->lastPid - last_->lastPid <= longestRange &&
                            counted->forks - last_->forks <= quint64(counted->lastPid - last_->lastPid);
    if (!rangeHolds || clock() - lastWhole_ >= wholeEvery) {
        auto pids = whole();
        if (!pids) return std::nullopt;
        return Pids{std::move(*pids), {}, true};
    }
    Pids pids;
    for (qint32 pid = last_->lastPid + 1; pid <= counted->lastPid; ++pid) {
        // Threads take their IDs from the same range, and a short-lived process may be gone
        // already; both are skipped.
        if (!isProcess(pid)) continue;
        pids.started.append(pid);
        // The PID may be known already, reused or listed by `whole()` after its counters were
        // read. It still counts as started, but must not stand twice in `known_`.
        if (!knownSet_.contains(pid)) {
            knownSet_.insert(pid);
            known_.append(pid);
        }
    }
    last_ = counted;
    pids.all = known_;
    pids.whole = false;
    return pids;
}
