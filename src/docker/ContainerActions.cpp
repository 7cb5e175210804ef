/*
 * Carries out a container action and reduces the outcome to success or a DockerError. A stop that
 * comes with an engine's socket is sent to that engine's API, and interpretStopAnswer reads the
 * reply. The other actions become an argument list for docker, podman or podman-compose, and
 * interpretActionRun reads how that program ended. runAction picks the route; the functions around
 * it build arguments or judge results without starting anything themselves.
 */
#include "ContainerActions.h"

#include "discovery/TextParsing.h"

#include <QCoreApplication>
#include <QCoroFuture>
#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QtConcurrent/QtConcurrentRun>

using namespace std::chrono_literals;

// Both inputs come from `value`, so equal actions hash alike. The endpoint and a container's name
// are left out: actions that differ only there share a hash and are told apart by operator==.
size_t qHash(const DockerAction& action, size_t seed) {
    return qHashMulti(seed, action.value.index(), commandArguments(action));
}

QStringList commandArguments(const DockerAction& action) {
    // Needs one overload for each alternative of the variant, or std::visit does not compile.
    struct Visitor {
        // Service web of project shop gives: compose -p shop down -- web.
        QStringList operator()(const DockerAction::DownService& a) const {
            return {"compose", "-p", a.project, "down", "--", a.service};
        }
        QStringList operator()(const DockerAction::DownProject& a) const {
            return {"compose", "-p", a.project, "down"};
        }
        QStringList operator()(const DockerAction::StopContainer& a) const { return {"stop", "--", a.id}; }
    };
    return std::visit(Visitor{}, action.value);
}

QStringList podmanComposeArguments(const DockerAction& action) {
    // Only for compose actions: shop and web give "-p shop down -- web", whereas a stop would lose
    // its command and keep just "--" and the id. runAction calls this only after ruling stops out.
    const QStringList arguments = commandArguments(action);
    return arguments.mid(1); // the same as docker compose's, after "compose"
}

QStringList podmanComposeCandidates(const QString& clientPath) {
    QStringList candidates{QFileInfo(clientPath).path() + QStringLiteral("/podman-compose"),
                           QStringLiteral("/usr/local/bin/podman-compose"),
                           QStringLiteral("/usr/bin/podman-compose"),
                           QDir::homePath() + QStringLiteral("/.local/bin/podman-compose")};
    // The order is the preference, as runAction takes the first executable file. A client in
    // /usr/bin makes the first and third entries equal; the later one goes, which leaves /usr/bin,
    // /usr/local/bin and the home directory's place.
    candidates.removeDuplicates();
    return candidates;
}

std::expected<void, DockerError> interpretStopAnswer(const std::expected<APIResponse, DockerError>& answer) {
    if (!answer) return std::unexpected(answer.error());
    if (answer->status == 204 || answer->status == 304) return {};
    // The engine says why in {"message": "…"}.
    const QString message = QJsonDocument::fromJson(answer->body).object().value(u"message").toString();
    // A body that is not JSON, or has no such text, ends up as an empty message, and the HTTP
    // status is reported instead.
    if (!message.isEmpty()) return std::unexpected(DockerError::failed(trimBlanks(message).toString()));
    return std::unexpected(DockerError::failed(
        QCoreApplication::translate("DockerError", "The engine answered HTTP %1").arg(answer->status)));
}

// The action is the coroutine's own copy, but the locator is a reference and has to stay alive
// until the task finishes.
QCoro::Task<std::expected<void, DockerError>> runAction(DockerAction action, DockerLocator& locator) {
    if (const auto* stop = std::get_if<DockerAction::StopContainer>(&action.value);
        stop && !action.endpoint.isEmpty()) {
        // The id goes into the request's path: only what an engine's ids are made of.
        static const QRegularExpression hex(QStringLiteral("^[0-9a-f]{1,64}$"));
        if (!hex.match(stop->id).hasMatch())
            co_return std::unexpected(DockerError::failed(
                QCoreApplication::translate("DockerError", "%1 is not a container's id").arg(stop->id)));
        // The engine waits up to 10 s for the container before it kills it.
        auto stopping = QtConcurrent::run([socket = action.endpoint, id = stop->id] {
            // Runs on a pool thread with its own copies of the socket and the id, so the caller's
            // thread stays free while the request waits.
            return apiRequest(socket, "POST", "/containers/" + id.toLatin1() + "/stop", 60s);
        });
        co_return interpretStopAnswer(co_await stopping);
    }
    // Compose actions arrive here, and so does a stop without an endpoint, which the client
    // performs with its own stop command.
    const auto client = locator.client();
    if (!client) co_return std::unexpected(DockerError::noDocker());
    const bool compose = !action.stopsContainer();
    if (client->engine == ContainerEngine::podman && compose) {
        // Podman has no compose of its own here: podman-compose takes compose projects down.
        const QStringList candidates = podmanComposeCandidates(client->path);
        const auto found = std::find_if(candidates.cbegin(), candidates.cend(), [](const QString& path) {
            const QFileInfo info(path);
            return info.isFile() && info.isExecutable();
        });
        if (found == candidates.cend())
            co_return std::unexpected(
                DockerError::failed(QCoreApplication::translate("DockerError", "podman-compose not found")));
        const QString frontEnd = *found;
        co_return interpretActionRun(co_await DockerLocator::runProgram(
                                         frontEnd, podmanComposeArguments(action), 60s, action.endpoint),
                                     QStringLiteral("podman-compose"));
    }
    const QString program =
        client->engine == ContainerEngine::podman ? QStringLiteral("podman") : QStringLiteral("docker");
    co_return interpretActionRun(co_await locator.run(commandArguments(action), 60s, action.endpoint),
                                 program);
}

std::expected<void, DockerError> interpretActionRun(const std::expected<Subprocess::Result, DockerError>& run,
                                                    const QString& program) {
    if (!run) return std::unexpected(run.error());
    // Tested before the status: a tool that answers the time-out's SIGTERM by exiting with 0 would
    // otherwise count as a success.
    if (run->timedOut) return std::unexpected(DockerError::timedOut());
    if (run->status == 0) return {};

    // Only the last line counts: docker prints progress first and the reason last. Debian's podman-docker
    // wrapper prints a banner before podman runs, which is never the reason.
    QStringList lines = run->stderrText.split(u'\n', Qt::SkipEmptyParts);
    lines.removeIf([](const QString& line) { return line.startsWith(u"Emulate Docker CLI using podman."); });
    // With nothing left on standard error the message is built from the status, for example
    // "podman exited with status 125".
    const QString message =
        lines.isEmpty()
            ? QStringLiteral("%1 exited with status %2").arg(program, QString::number(run->status))
            : lines.last();
    return std::unexpected(DockerError::failed(trimBlanks(message).toString()));
}
