#pragma once

#include <QList>
#include <QSet>
#include <QString>
#include <chrono>
#include <functional>
#include <optional>

// The processes a pass looks at. Listing /proc looks every process up, which on a busy desktop is a
// good part of a pass that finds nothing new. Between whole listings, at most `wholeEvery` apart, the
// processes started since the last call are found from the kernel's counters instead: the last PID it
// gave out and the number of forks so far, each PID given out since looked at alone. A list made that
// way still names the processes that have ended since the last whole listing; a look at one finds it
// gone. Where the counters cannot vouch for the range (the PIDs wrapped, too many forks, a /proc of
// another PID namespace, or a /proc without them, as tests write), the listing is whole.
class ProcessList {
public:
    static constexpr std::chrono::seconds wholeEvery{30};
    static constexpr qint32 longestRange = 256;

    explicit ProcessList(QString procRoot);

    struct Pids {
        QList<qint32> all;
        // Given out since the last call: whatever was known of such a PID is another process's.
        QList<qint32> started;
        bool whole = true;
    };
    // Fails with errno set when /proc cannot be listed.
    std::optional<Pids> now();
    // A whole listing, whatever is due.
    std::optional<QList<qint32>> whole();

    // How many whole listings there were, for tests.
    int wholeCount() const { return wholeCount_; }

    std::function<std::chrono::steady_clock::time_point()> clock = std::chrono::steady_clock::now;

private:
    struct Counters {
        qint32 lastPid = 0;
        quint64 forks = 0;
    };
    std::optional<Counters> counters() const;
    // A thread group's leader: a thread's ID has a /proc folder too, but is no process of its own.
    bool isProcess(qint32 pid) const;

    const QString procRoot_;
    const bool countersApply_; // /proc is this process's PID namespace's
    std::optional<Counters> last_;
    QList<qint32> known_;
    QSet<qint32> knownSet_;
    std::chrono::steady_clock::time_point lastWhole_;
    int wholeCount_ = 0;
};
