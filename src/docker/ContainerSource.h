#pragma once

#include "ContainerListing.h"
#include "EngineEndpoint.h"
#include "EngineEvents.h"

#include <QElapsedTimer>
#include <QObject>
#include <memory>
#include <vector>

// The running containers of the user's engines, asked through each engine's API on its unix socket and
// kept up to date by its events: while an engine's events are followed, a listing asks it nothing. The
// client lists them only where no API can be asked: an engine reached by ssh:// or tcp://, or a socket
// this user may not open.
class ContainerSource : public QObject {
    Q_OBJECT
public:
    // A program that lists once (a terminal command) follows no events.
    enum class Following { events, none };

    explicit ContainerSource(EndpointEnvironment environment, Following following = Following::events,
                             DockerLocator& locator = DockerLocator::shared(), QObject* parent = nullptr);
    ~ContainerSource() override;

    // Every engine's containers. An engine that answers badly keeps its containers as its last good
    // answer had them, each saying why; one that is gone has none.
    QCoro::Task<QList<DockerContainer>> list();
    // Whether a listing now costs nothing: no client to run, no engine to ask.
    bool isFollowed();

    static constexpr std::chrono::milliseconds listingBound{5000};

signals:
    // An engine's containers may have changed: one started, stopped or died, or its events were
    // (re)connected.
    void changed();

private:
    struct Engine {
        QString socketPath;
        std::unique_ptr<EngineEvents> events;
        std::optional<QList<DockerContainer>> kept; // the last good answer
        bool streaming = false;
        bool current = false;   // `kept` is what the engine has now: listed since the last event
        quint64 generation = 0; // counts events, so that a listing overtaken by one is not taken as current
    };

    void chooseAgainIfDue();
    void follow(const QString& socketPath);
    // Whether the client must list for an engine that cannot be asked.
    bool needsClient() const;
    QCoro::Task<QList<DockerContainer>> ask(Engine* engine);

    const EndpointEnvironment environment_;
    const Following following_;
    DockerLocator& locator_;
    bool clientOnly_ = false; // the user's engine is reached by ssh:// or tcp://
    QElapsedTimer chosen_;
    std::vector<std::unique_ptr<Engine>> engines_;
};
