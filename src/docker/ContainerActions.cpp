#include "ContainerActions.h"

#include "discovery/TextParsing.h"

using namespace std::chrono_literals;

size_t qHash(const DockerAction& action, size_t seed) {
    return qHashMulti(seed, action.value.index(), commandArguments(action));
}

QStringList commandArguments(const DockerAction& action) {
    struct Visitor {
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

QCoro::Task<std::expected<void, DockerError>> runAction(DockerAction action, DockerLocator& locator) {
    if (!locator.locate()) co_return std::unexpected(DockerError::noDocker());
    co_return interpretActionRun(co_await locator.run(commandArguments(action), 60s));
}

std::expected<void, DockerError>
interpretActionRun(const std::expected<Subprocess::Result, DockerError>& run) {
    if (!run) return std::unexpected(run.error());
    if (run->timedOut) return std::unexpected(DockerError::timedOut());
    if (run->status == 0) return {};

    // Only the last line counts: docker prints progress first and the reason last.
    const QStringList lines = run->stderrText.split(u'\n', Qt::SkipEmptyParts);
    const QString message =
        lines.isEmpty() ? QStringLiteral("docker exited with status %1").arg(run->status) : lines.last();
    return std::unexpected(DockerError::failed(trimBlanks(message).toString()));
}
