/*
 * Answers questions about one process by reading its /proc entries afresh at each call and parsing
 * the text. The parsers take bytes instead of a PID, so they work on any text given to them, and
 * the functions that take a PID join them to the file reads. A record is put together from two
 * files: stat gives the start and the state, status gives the user. The boot time is the one value
 * kept between calls, and it turns ticks since boot into calendar time.
 */
#include "ProcessQueries.h"

#include "ProcessSignal.h"

#include <QFile>
#include <QTimeZone>
#include <array>
#include <cerrno>
#include <fcntl.h>
#include <pwd.h>
#include <unistd.h>

namespace {
QString procPath(qint32 pid, const char* entry) {
    return QStringLiteral("/proc/%1/%2").arg(pid).arg(QLatin1StringView(entry));
}

// `readlink` writes no terminator, so the text is built from the returned length.
std::optional<QString> readLink(const QString& path) {
    std::array<char, 4096> buffer{};
    const ssize_t n = ::readlink(QFile::encodeName(path).constData(), buffer.data(), buffer.size());
    if (n <= 0) return std::nullopt;
    return QString::fromUtf8(buffer.data(), n);
}

qint64 bootTimeSeconds() {
    // Read once, at the first call, and kept for the life of the program; C++ makes this
    // initialisation safe between threads. A failure is kept as 0, which `setStart` takes as
    // unknown.
    static const qint64 bootTime = [] {
        const auto stat = readWholeFile(QStringLiteral("/proc/stat"));
        if (!stat) return qint64(0);
        for (const QByteArray& line : stat->split('\n'))
            if (line.startsWith("btime ")) return line.mid(6).trimmed().toLongLong();
        return qint64(0);
    }();
    return bootTime;
}

// The start in seconds since 1970 and the microseconds past them, from the start in ticks since boot.
void setStart(ProcessRecord& record, qint64 bootTime, long ticksPerSecond) {
    // Leaves the start at 0 when it cannot be worked out, which `processStartDate` checks for.
    if (bootTime <= 0 || ticksPerSecond <= 0) return;
    const quint64 ticks = record.startTicks;
    record.startSeconds = bootTime + qint64(ticks / ticksPerSecond);
    // The remainder is scaled before it is divided, to keep the fraction. At 100 ticks a second,
    // 12345 ticks are 123 seconds and 45 * 1,000,000 / 100 = 450,000 microseconds.
    record.startMicroseconds = qint32((ticks % ticksPerSecond) * 1'000'000 / ticksPerSecond);
}

std::optional<quint32> effectiveUID(qint32 pid) {
    const auto status = readWholeFile(procPath(pid, "status"));
    return status ? parseStatusUID(*status, 1) : std::nullopt;
}
} // namespace

std::optional<quint32> parseStatusUID(const QByteArray& status, int which) {
    for (const QByteArray& line : status.split('\n')) {
        if (!line.startsWith("Uid:")) continue;
        // The kernel puts tabs between the IDs; `simplified` turns them into single spaces, so
        // that the split leaves no empty pieces.
        const QList<QByteArray> ids = line.mid(4).simplified().split(' ');
        bool ok = false;
        // With too few IDs on the line `ok` stays false, so the 0 used as a filler is not mistaken
        // for root.
        const quint32 uid = ids.size() > which ? ids[which].toUInt(&ok) : 0;
        if (ok) return uid;
    }
    return std::nullopt;
}

std::optional<StatFields> parseStatFields(const QByteArray& stat) {
    const auto fields = ProcessSignal::parseStat(std::string_view(stat.constData(), size_t(stat.size())));
    if (!fields) return std::nullopt;
    // The command is copied by its length, so the result does not depend on the buffer of `stat`.
    return StatFields{QByteArray(fields->command.data(), qsizetype(fields->command.size())), fields->state,
                      fields->startTicks};
}

std::optional<quint64> processStartTicks(qint32 pid) {
    return ProcessSignal::startTicks(pid);
}

std::optional<QByteArray> readWholeFile(const QString& path) {
    // Not through Qt's file object, which asks for a file's status as it opens it: a pass reads a few
    // of these files for each new process, and the first pass a few hundred application entries.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    constexpr qsizetype chunk = 4096;
    QByteArray text;
    qsizetype used = 0;
    for (;;) {
        // Makes room for another chunk past what was read. A file of 5000 bytes may come as 4096
        // and 904; a third read then returns 0, and the text of 9096 bytes is cut back to 5000.
        text.resize(used + chunk);
        const ssize_t n = ::read(fd, text.data() + used, chunk);
        // A signal interrupted the read before any data came; `used` has not moved, so the same
        // place is filled again.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        used += n;
    }
    ::close(fd);
    text.truncate(used);
    return text;
}

std::optional<QString> processPath(qint32 pid) {
    return pid > 0 ? readLink(procPath(pid, "exe")) : std::nullopt;
}

std::optional<QString> processWorkingDirectory(qint32 pid) {
    return pid > 0 ? readLink(procPath(pid, "cwd")) : std::nullopt;
}

std::optional<QStringList> processArguments(qint32 pid) {
    if (pid <= 0) return std::nullopt;
    const auto area = readWholeFile(procPath(pid, "cmdline"));
    return area ? parseArgumentArea(*area) : std::nullopt;
}

std::optional<QStringList> parseArgumentArea(const QByteArray& area) {
    if (area.isEmpty()) return std::nullopt;
    QList<QByteArray> pieces = area.split('\0');
    // "a\0b\0" splits into "a", "b" and an empty piece, which is dropped. "a\0\0" keeps one empty
    // piece, since the process really had an empty argument.
    if (area.endsWith('\0')) pieces.removeLast(); // the terminator of the last string, not an empty argument
    QStringList arguments;
    for (const QByteArray& piece : pieces)
        arguments.append(QString::fromUtf8(piece));
    return arguments;
}

std::optional<ProcessRecord> parseStatLine(const QByteArray& stat, qint64 bootTime, long ticksPerSecond) {
    const auto fields = parseStatFields(stat);
    // An unknown boot time does not fail the parse: the record then has its ticks and state, with
    // the calendar start left at 0.
    if (!fields || ticksPerSecond <= 0) return std::nullopt;
    ProcessRecord record;
    record.startTicks = fields->startTicks;
    record.isZombie = fields->state == 'Z';
    setStart(record, bootTime, ticksPerSecond);
    return record;
}

std::optional<QDateTime> processStartDate(quint64 startTicks) {
    ProcessRecord record;
    record.startTicks = startTicks;
    setStart(record, bootTimeSeconds(), ::sysconf(_SC_CLK_TCK));
    if (record.startSeconds <= 0) return std::nullopt;
    // A QDateTime counts in milliseconds, so the microseconds are cut down: 450,000 become 450.
    return QDateTime::fromMSecsSinceEpoch(record.startSeconds * 1000 + record.startMicroseconds / 1000,
                                          QTimeZone::utc());
}

std::optional<ProcessRecord> processRecord(qint32 pid) {
    if (pid <= 0) return std::nullopt;
    const auto stat = readWholeFile(procPath(pid, "stat"));
    if (!stat) return std::nullopt;
    auto record = parseStatLine(*stat, bootTimeSeconds(), ::sysconf(_SC_CLK_TCK));
    if (!record) return std::nullopt;
    // The status file of a process that has just been reaped is gone; its record is then no longer whole.
    const auto uid = effectiveUID(pid);
    if (!uid) return std::nullopt;
    record->effectiveUID = *uid;
    return record;
}

QString userNameForUID(quint32 uid) {
    passwd entry{};
    passwd* result = nullptr;
    std::array<char, 1024> buffer{};
    const int error = ::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &result);
    // A user without an entry is no error to `getpwuid_r`: it returns 0 and leaves `result` null,
    // so both are checked. The name lies in `buffer` and is copied before that goes out of scope.
    if (error == 0 && result) return QString::fromUtf8(result->pw_name);
    return QString::number(uid);
}

std::optional<QString> processUserName(qint32 pid) {
    // Needs the whole record, so a process whose stat cannot be read or parsed gives no name even
    // if its status could be.
    const auto record = processRecord(pid);
    if (!record) return std::nullopt;
    return userNameForUID(record->effectiveUID);
}
