#pragma once

#include "SocketScanner.h"

#include <QMap>

// One pass's search for the processes that hold the listening sockets, in named steps that each run only
// while a socket the viewer could find is still without an owner: the processes never seen, the
// remembered holders checked, the sockets' cgroups, the processes likely to have opened a new listener,
// the kernel asked again for those still missing, and, last and once, everyone. Its one table is `held`:
// each holder's listening sockets by descriptor, from which every socket's owner is read.
class OwnerSearch {
public:
    // Forgets what the scanner remembers of processes and sockets gone since its last pass.
    OwnerSearch(SocketScanner& scanner, const QList<ListeningSocket>& sockets, const QList<qint32>& pids);

    // Walks every process not seen before; at the scanner's first look, where each listener's cgroup
    // is a small one of its own, only those cgroups (see placeThroughCgroups).
    void walkUnseen();
    void confirmHolders();
    void searchCgroups();
    void searchLikely();
    // Another user's listener held by one of the viewer's processes: handed over a unix socket (a
    // privileged launcher binds the port and passes the socket on). The viewer's processes that may have
    // taken one, servers and those of the last minute, are walked when they changed.
    void searchHandedOver();
    void dropClosed(const SocketScanner::Dump& askAgain);
    void searchEveryone();

    int walkedCount() const { return int(walked_.size()); }
    // The rows: one for each holder's port, then those of the sockets no visible process holds.
    QList<ListeningPort> rows();

private:
    void walkInto(qint32 pid);
    bool holdsListening(const SocketScanner::Process& process) const;
    // Walks every member of the cgroups the viewer's listening sockets were opened in, and says whether
    // that placed all of them. Not tried where a socket's cgroup is unknown, the root one, or a
    // manager's (a socket unit is held by its service too, in a cgroup of its own).
    bool placeThroughCgroups();
    // Fills `held_` from what each process is remembered to hold, checking each holder once a pass: a
    // remembered holder may have closed the socket or ended and left its PID to a newcomer. Returns those
    // found stale.
    QList<qint32> collectOwners();
    QSet<quint64> owned() const;
    // Clock ticks since boot a minute ago: a process that started since is young.
    quint64 minuteAgo() const;
    QList<const ListeningSocket*> missing() const;
    // Walks the candidates not walked yet, in order, until no sought socket is missing.
    void walkSome(const QList<qint32>& candidates);
    // The same, those with the fewest descriptors first: they cost the least to list.
    void walkFewestFirst(QList<std::pair<qint64, qint32>> step);

    SocketScanner& scanner_;
    const QList<ListeningSocket>& sockets_;
    const QList<qint32>& pids_;
    QSet<quint64> listening_;
    QSet<qint32> live_;
    // The remembered processes that hold a listening socket: the only ones the owners are read from.
    QSet<qint32> holding_;
    // Only root and a socket's own user can find its owner by walking: another user's descriptors are
    // closed to us, so their sockets never cost a walk.
    QHash<quint64, const ListeningSocket*> walkable_;
    QSet<qint32> walked_;
    // Holders found to hold what they held, this pass: only a process walked since needs a new look.
    QSet<qint32> confirmed_;
    bool someUnread_ = false; // a process whose descriptors could not be read may hold any socket
    QMap<qint32, QMap<int, quint64>> held_; // PID → descriptor → inode, in lsof's listing order
    QList<const ListeningSocket*> unowned_;
    QSet<quint64> closed_; // gone since the dump: neither looked for nor listed
};
