#pragma once

#include "NotificationRequest.h"
#include "discovery/ListeningPort.h"
#include "docker/ContainerListing.h"

#include <QCoreApplication>
#include <QHash>
#include <QSet>
#include <chrono>
#include <deque>
#include <functional>

// A port a pass found new, with the container behind it when the engine's forwarder holds it.
struct NewPort {
    ListeningPort port;
    std::optional<DockerBinding> binding;
    // Who the user would say opened it: the container's service or name, else the process name.
    QString owner() const;
};

// Turns the new ports of each pass into notifications a desktop can bear when builds and test suites
// open listeners by the dozen: a burst becomes one summary, a process that keeps opening ports gets one
// notification that grows instead of one each, and never more than `perMinute` are posted in any minute;
// what that holds back goes into the next one, a summary when it is more than one notification's worth.
class NewPortAnnouncer {
    Q_DECLARE_TR_FUNCTIONS(NewPortAnnouncer)

public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;
    using Single = std::function<NotificationRequest(const NewPort&)>;

    static constexpr int summaryAbove = 3; // more new ports than this in one pass make one summary
    static constexpr int perMinute = 10;
    static constexpr std::chrono::seconds foldWindow{10};
    static const QString summaryIdentifier;

    explicit NewPortAnnouncer(Single single, Clock now = std::chrono::steady_clock::now);

    // The notifications for one pass: `fresh` in the pass's order, `listed` the ids of every port it
    // published (a held-back port that has gone since is dropped).
    QList<NotificationRequest> announce(const QList<NewPort>& fresh, const QSet<QString>& listed);

    // Forgets what is held back and what was announced, when notifications are switched off.
    void reset();

private:
    struct Recent {
        QString identifier;
        std::chrono::steady_clock::time_point at;
        QList<NewPort> ports;
    };

    static NotificationRequest summary(const QList<NewPort>& ports);
    static NotificationRequest group(const QString& identifier, const QString& owner,
                                     const QList<NewPort>& ports);

    Single single_;
    Clock now_;
    QList<NewPort> held_;
    std::deque<std::chrono::steady_clock::time_point> posted_;
    QHash<QString, Recent> recent_; // by owner
};
