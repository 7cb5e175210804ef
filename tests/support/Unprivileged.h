#pragma once

#include <QDir>
#include <QFile>
#include <QSet>
#include <QStringList>
#include <QTest>
#include <pwd.h>
#include <unistd.h>

// The account a test's unprivileged side runs as: a uid that no process of the machine runs as and
// that no account names. "nobody" will not do: a daemon that dropped to nobody would be taken for the
// test's own processes. Each test process starts its search at a place of its own, so that two tests
// running side by side do not share one. setpriv takes the bare number.
inline uid_t unprivilegedUid() {
    static const uid_t uid = [] {
        QSet<uint> used;
        for (const QString& pid : QDir("/proc").entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            QFile status("/proc/" + pid + "/status");
            if (!status.open(QIODevice::ReadOnly)) continue;
            for (const QByteArray& line : status.readAll().split('\n'))
                if (line.startsWith("Uid:"))
                    for (const QByteArray& field : line.mid(4).simplified().split(' '))
                        used.insert(field.toUInt());
        }
        const uint first = 47000 + uint(::getpid()) % 1000;
        for (uint candidate = first; candidate < first + 2000; ++candidate)
            if (!used.contains(candidate) && !::getpwuid(candidate)) return uid_t(candidate);
        return uid_t(65534);
    }();
    return uid;
}

// The options that make setpriv run its command as that account, with no groups.
inline QStringList asUnprivileged() {
    const QString id = QString::number(unprivilegedUid());
    return {"--reuid=" + id, "--regid=" + id, "--clear-groups"};
}

// A permission test whose prerequisite is missing (not root, no setpriv, no writable cgroup2): on a
// developer's machine it skips with the reason; in CI (CI=true), where the check must run, it fails.
#define SKIP_OR_FAIL_IN_CI(reason)                                                                         \
    do {                                                                                                   \
        if (qgetenv("CI") == "true") QFAIL(qPrintable(QString(reason) + " (required in CI)"));             \
        QSKIP(qPrintable(QString(reason)));                                                                \
    } while (false)
