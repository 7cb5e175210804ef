#include "ContainerSource.h"

#include <QCoreApplication>
#include <QCoroFuture>
#include <QFile>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>
#include <unistd.h>

namespace {
// A socket this user may connect to; one of a group they are not in (docker's) is left to the client.
bool mayConnect(const QString& socketPath) {
    return ::access(QFile::encodeName(socketPath).constData(), R_OK | W_OK) == 0;
}
} // namespace

ContainerSource::ContainerSource(EndpointEnvironment environment, Following following, DockerLocator& locator,
                                 QObject* parent)
    : QObject(parent), environment_(std::move(environment)), following_(following), locator_(locator) {
    const EngineEndpoints endpoints = chooseEndpoints(environment_);
    clientOnly_ = endpoints.clientOnly;
    chosen_.start();
    for (const QString& socket : endpoints.sockets)
        follow(socket);
}

ContainerSource::~ContainerSource() = default;

void ContainerSource::follow(const QString& socketPath) {
    auto engine = std::make_unique<Engine>();
    engine->socketPath = socketPath;
    Engine* e = engine.get();
    engines_.push_back(std::move(engine));
    if (following_ == Following::none) return;
    e->events = std::make_unique<EngineEvents>(socketPath);
    // Whatever happened while the stream was down is read again once it is back, and a listing asked
    // for before it was is not taken as current.
    connect(e->events.get(), &EngineEvents::connected, this, [this, e] {
        e->streaming = true;
        e->current = false;
        ++e->generation;
        emit changed();
    });
    connect(e->events.get(), &EngineEvents::containerChanged, this, [this, e] {
        e->current = false;
        ++e->generation;
        emit changed();
    });
    // A stream that ends may be an engine that stopped; tries that keep failing are no news.
    connect(e->events.get(), &EngineEvents::lost, this, [this, e] {
        const bool wasStreaming = std::exchange(e->streaming, false);
        e->current = false;
        if (wasStreaming) emit changed();
    });
}

void ContainerSource::chooseAgainIfDue() {
    // Where the user chose nothing, an engine may start later: its socket is looked for every 30 s.
    if (!chosen_.hasExpired(std::chrono::milliseconds(EngineEvents::longestPause).count())) return;
    chosen_.restart();
    const EngineEndpoints now = chooseEndpoints(environment_);
    clientOnly_ = now.clientOnly;
    for (const QString& socket : now.sockets) {
        const bool known = std::any_of(engines_.cbegin(), engines_.cend(),
                                       [&](const auto& e) { return e->socketPath == socket; });
        if (!known) follow(socket);
    }
}

bool ContainerSource::needsClient() const {
    if (clientOnly_) return true;
    return std::any_of(engines_.cbegin(), engines_.cend(), [](const auto& e) {
        return isUnixSocket(e->socketPath) && !mayConnect(e->socketPath);
    });
}

bool ContainerSource::isFollowed() {
    chooseAgainIfDue();
    if (needsClient()) return false;
    return std::all_of(engines_.cbegin(), engines_.cend(), [](const auto& e) {
        return (e->streaming && e->current) || !isUnixSocket(e->socketPath);
    });
}

QCoro::Task<QList<DockerContainer>> ContainerSource::ask(Engine* engine) {
    // An engine whose socket is gone has stopped, whatever its stream has yet to say.
    if (!isUnixSocket(engine->socketPath) || !mayConnect(engine->socketPath)) {
        engine->kept.reset();
        co_return QList<DockerContainer>{};
    }
    // A copy: QCoro 0.8 moves from what is co_returned, which would empty what is kept.
    if (engine->streaming && engine->current && engine->kept) co_return QList<DockerContainer>(*engine->kept);
    // An engine that was not followed may have started since: its events are looked for at once.
    if (engine->events && !engine->streaming) engine->events->lookNow();

    QPointer self = this;
    const quint64 generation = engine->generation;
    const QString socket = engine->socketPath;
    auto asking = QtConcurrent::run([socket]() -> std::expected<QList<DockerContainer>, DockerError> {
        const auto answer = apiRequest(socket, "GET", "/containers/json", listingBound);
        if (!answer) return std::unexpected(answer.error());
        if (answer->status != 200)
            return std::unexpected(DockerError::failed(
                QCoreApplication::translate("EngineAPI", "The engine at %1 answered HTTP %2 to its listing")
                    .arg(socket)
                    .arg(answer->status)));
        if (auto containers = parseAPIContainers(answer->body, engineOfServer(answer->server), socket))
            return std::move(*containers);
        return std::unexpected(DockerError::failed(
            QCoreApplication::translate("EngineAPI", "The engine at %1 answered its listing with no list")
                .arg(socket)));
    });
    const auto listed = co_await asking;
    if (!self) co_return QList<DockerContainer>{};
    if (listed) {
        engine->kept = *listed;
        engine->current = engine->generation == generation;
        co_return QList<DockerContainer>(*listed);
    }
    // A refused connection is an engine that is gone: its containers went with it.
    if (listed.error().kind == DockerError::Case::notRunning || !engine->kept) {
        engine->kept.reset();
        co_return QList<DockerContainer>{};
    }
    QList<DockerContainer> kept = *engine->kept;
    for (DockerContainer& container : kept)
        container.listingFailure = listed.error().description();
    co_return kept;
}

QCoro::Task<QList<DockerContainer>> ContainerSource::list() {
    chooseAgainIfDue();
    QPointer self = this;
    QList<DockerContainer> containers;
    std::vector<Engine*> engines;
    for (const auto& engine : engines_)
        engines.push_back(engine.get());
    for (Engine* engine : engines) {
        auto asking = ask(engine);
        containers += co_await asking;
        if (!self) co_return containers;
    }
    if (needsClient()) {
        auto listing = listContainers(locator_);
        containers += co_await listing;
    }
    co_return containers;
}
