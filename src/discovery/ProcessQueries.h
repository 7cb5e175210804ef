#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <optional>

// Stateless questions about a running process, answered from /proc. Each gives nothing when the system
// refuses (another user's process) or the process is gone; none reports an error. Safe from any thread.

// The kernel's facts the program uses: when the process started, whether it has exited and waits to be
// reaped, and whose rights it runs with.
struct ProcessRecord {
    quint64 startTicks = 0;  // clock ticks since boot: with the PID, what tells one process from another
    qint64 startSeconds = 0; // since 1970
    qint32 startMicroseconds = 0;
    bool isZombie = false;
    quint32 effectiveUID = 0;
    bool operator==(const ProcessRecord&) const = default;
};

// A whole file, read to its end (those of /proc and of cgroups give 0 as their size), or nothing.
std::optional<QByteArray> readWholeFile(const QString& path);

std::optional<QString> processPath(qint32 pid);
std::optional<QString> processWorkingDirectory(qint32 pid);
std::optional<QStringList> processArguments(qint32 pid);
std::optional<ProcessRecord> processRecord(qint32 pid);
// The login name of the effective user, or the user ID in decimal when the user database has no entry.
std::optional<QString> processUserName(qint32 pid);

// The argument area as /proc/PID/cmdline holds it: NUL-terminated strings, the last one possibly without
// its NUL when the process rewrote its title. Nothing for an empty area.
std::optional<QStringList> parseArgumentArea(const QByteArray& area);

// The fields of /proc/PID/stat that identify a process: its command name (the kernel's, at most 15
// bytes, chosen by the process itself), its state letter and its start in clock ticks since boot.
struct StatFields {
    QByteArray command;
    char state = 0;
    quint64 startTicks = 0;

    bool operator==(const StatFields&) const = default;
};
std::optional<StatFields> parseStatFields(const QByteArray& stat);

// The start of a process in clock ticks since boot, or nothing when it is gone.
std::optional<quint64> processStartTicks(qint32 pid);

// The real user ID of /proc/PID/status's "Uid:" line (`which` 0), or the effective one (`which` 1).
std::optional<quint32> parseStatusUID(const QByteArray& status, int which);

// When a process started, from its start in clock ticks since boot (as a scan reads it); nothing when
// the boot time cannot be read.
std::optional<QDateTime> processStartDate(quint64 startTicks);

// One line of /proc/PID/stat and the boot time: the record without the user (which lives in status).
std::optional<ProcessRecord> parseStatLine(const QByteArray& stat, qint64 bootTimeSeconds,
                                           long ticksPerSecond);

QString userNameForUID(quint32 uid);
