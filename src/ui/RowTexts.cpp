/*
 * Words everything a port row shows or speaks, and picks the container action its control runs.
 * The functions take their facts as arguments, so the same port gives matching texts wherever they
 * are used. whereItListens() feeds both the tooltip and the spoken description, and rowSubtitle()
 * feeds the spoken name, which keeps what is seen and what is heard in agreement.
 * rowContainerAction() decides between stopping a container and taking a service down; the verb,
 * the control's name and the confirmation prompt are worded from its result.
 */
#include "RowTexts.h"

#include "presentation/ProcessDescriber.h"

#include <QCoreApplication>
#include <QLocale>
#include <QRegularExpression>

namespace {
// The context the row's texts are translated in.
struct RowTexts {
    Q_DECLARE_TR_FUNCTIONS(RowTexts)
};
} // namespace

QString listeningPortsText(int count) {
    return RowTexts::tr("%n listening port(s)", nullptr, count);
}

QString rowName(const std::optional<DockerBinding>& docker, const ProcessPresentation& presentation) {
    // A container row goes by its service or container, since the process holding the port is
    // merely the engine's forwarder.
    return docker ? serviceOrName(docker->container) : presentation.displayName;
}

RowSubtitle rowSubtitle(const ListeningPort& port, const std::optional<DockerBinding>& docker,
                        const ProcessPresentation& presentation, const QString& currentUser,
                        const QString& homeDirectory) {
    if (docker) {
        const DockerContainer& c = docker->container;
        // The flag in the result is showsPid. It is false for containers, whose PID would be the
        // forwarder's, and for ports without a visible process.
        if (c.project) return {*c.project, false};
        return {RowTexts::tr("container %1").arg(c.id.left(12)), false};
    }
    if (!port.hasProcess()) return {port.user, false};
    // Run by the current user in a project folder "shop", the row says "shop"; run by anyone else,
    // or with no folder name, it says the user. The PID shows in both cases.
    const auto folder = projectFolderName(presentation.workingDirectory, homeDirectory);
    // Another user's folder says less than their name does.
    if (folder && port.user == currentUser) return {*folder, true};
    return {port.user, true};
}

QString startedText(const QDateTime& date) {
    const QLocale locale;
    // For US English this is "dddd, MMMM d, yyyy", which becomes "MMM d, yyyy". The pattern with
    // the comma is removed first; otherwise a stray comma could stay at the front.
    QString dateFormat = locale.dateFormat(QLocale::LongFormat);
    // The long form without the weekday and with the month abbreviated: "Dec 16, 2026".
    dateFormat.remove(QStringLiteral("dddd, ")).remove(QStringLiteral("dddd "));
    // Done on the pattern rather than the finished text, so the locale supplies its own short
    // month name.
    dateFormat.replace(QStringLiteral("MMMM"), QStringLiteral("MMM"));
    const QDateTime local = date.toLocalTime();
    return locale.toString(local.date(), dateFormat) + u' ' +
           locale.toString(local.time(), QLocale::ShortFormat);
}

namespace {
// Where a row listens, and through which container or whose service when no process of this user
// holds it: the part of its details that its name does not say.
QStringList whereItListens(const ListeningPort& port, const std::optional<DockerBinding>& docker) {
    QStringList lines;
    const QString bind = port.bindAddress == u"*" ? RowTexts::tr("all interfaces") : port.bindAddress;
    const bool v4 = port.ipVersions.testFlag(IPVersion::v4), v6 = port.ipVersions.testFlag(IPVersion::v6);
    // IPv4 is also the answer when neither flag is set.
    const QString versions = v4 && v6 ? QStringLiteral("IPv4 + IPv6")
                             : v6     ? QStringLiteral("IPv6")
                                      : QStringLiteral("IPv4");
    lines << RowTexts::tr("Listening on %1 (%2)").arg(bind, versions);
    if (docker) {
        const DockerContainer& c = docker->container;
        lines << RowTexts::tr("Container %1 (%2), port %3")
                     .arg(c.name, c.id.left(12), QString::number(docker->containerPort));
        // The container's facts may be out of date in this case, so the line says so and gives the
        // engine's reason.
        if (!c.listingFailure.isEmpty())
            lines << RowTexts::tr("As the engine last listed it; its latest answer failed: %1")
                         .arg(c.listingFailure);
        // From most to least known: a visible process is named with its PID, an unseen holder by
        // its user, and otherwise the engine forwards without a listening process.
        if (port.hasProcess())
            lines << RowTexts::tr("via %1 · PID %2").arg(port.processName, QString::number(port.pid));
        else if (port.hasUnseenHolder())
            lines << RowTexts::tr("via the engine's proxy, opened by %1").arg(port.user);
        else
            lines << RowTexts::tr("Forwarded by the engine; no process listens on the port");
    } else if (port.ownSocket && !port.hasProcess()) {
        lines << RowTexts::tr("Opened by you; its process does not let its descriptors be read");
    } else if (!port.hasProcess()) {
        lines << RowTexts::tr("Opened by %1; its process is visible only to an administrator").arg(port.user);
    }
    return lines;
}
} // namespace

QString rowTooltip(const ListeningPort& port, const std::optional<DockerBinding>& docker,
                   const ProcessPresentation& presentation) {
    // Without a known executable path, the process name stands in for it.
    QStringList lines{presentation.executablePath.value_or(port.processName)};
    lines << whereItListens(port, docker);
    // The lines below describe the process itself, which for a container would be the forwarder
    // and not the service.
    if (docker) return lines.join(u'\n');
    if (!port.hasProcess()) {
        if (!port.cgroup.isEmpty()) lines << RowTexts::tr("cgroup %1").arg(port.cgroup);
    } else {
        if (presentation.workingDirectory)
            lines
                << RowTexts::tr("in %1", "the folder a process runs in").arg(*presentation.workingDirectory);
        if (presentation.commandLine) lines << QStringLiteral("$ ") + *presentation.commandLine;
        // The second argument of tr() is a note for translators and is not shown.
        lines << RowTexts::tr("%1 · PID %2", "user and process number")
                     .arg(port.user, QString::number(port.pid));
        if (presentation.startDate)
            lines << RowTexts::tr("Started %1").arg(startedText(*presentation.startDate));
    }
    return lines.join(u'\n');
}

QString rowSpokenDescription(const ListeningPort& port, const std::optional<DockerBinding>& docker) {
    // Leaves out the executable, folder and command line of the tooltip, which would be long to
    // listen to.
    return whereItListens(port, docker).join(u'\n');
}

HiddenMatchTexts hiddenMatchTexts(const QList<ListeningPort>& matches) {
    if (matches.size() == 1) {
        const ListeningPort& port = matches.first();
        return {RowTexts::tr("Port %1 is held by another user's service").arg(port.port),
                RowTexts::tr("%1, opened by %2, shows when system ports are shown.")
                    .arg(port.processName, port.user)};
    }
    QStringList ports;
    // One port can match several times, for instance once per address. Two matches on 5432 leave a
    // single entry, and the title then uses the singular "Port 5432" with the plural "other users'
    // services".
    for (const auto& port : matches)
        if (const QString number = QString::number(port.port); !ports.contains(number)) ports << number;
    const QString title = ports.size() == 1 ? RowTexts::tr("Port %1 is held by other users' services")
                                            : RowTexts::tr("Ports %1 are held by other users' services");
    return {title.arg(ports.join(QStringLiteral(", "))),
            RowTexts::tr("They show when system ports are shown.")};
}

bool reachableFromNetwork(const QString& bindAddress) {
    return !(bindAddress == u"localhost" || bindAddress == u"::1" || bindAddress.startsWith(u"127."));
}

QString openButtonHelp(const ServiceInfo& service, bool canOpenService) {
    // An empty text means no tooltip, as there is nothing to open or copy.
    if (!service.url) return {};
    const QString address = service.url->toString(QUrl::FullyEncoded);
    if (canOpenService) return RowTexts::tr("Open %1").arg(address);
    return RowTexts::tr("No app opens %1:// links. Click to copy %2").arg(service.url->scheme(), address);
}

DockerAction rowContainerAction(const DockerContainer& container) {
    // Both project and service are needed to take a service down; a container with just one of
    // them is stopped by its id instead.
    DockerAction action = container.project && container.service
                              ? DockerAction::downService(*container.project, *container.service)
                              : DockerAction::stopContainer(container.id, container.name);
    // Set on both kinds of action, so that it goes to the engine the container belongs to.
    action.endpoint = container.endpoint;
    return action;
}

QString containerVerb(const DockerAction& action) {
    return action.stopsContainer() ? RowTexts::tr("Stop", "a container control")
                                   : RowTexts::tr("Down", "a container control: take a compose service down");
}

QString containerControlName(const DockerAction& action, const QString& target) {
    // Each variant is a full phrase of its own instead of containerVerb() plus a name, so a
    // translation can order the words as its language needs.
    return (action.stopsContainer() ? RowTexts::tr("Stop %1") : RowTexts::tr("Down %1")).arg(target);
}

QString plainTooltip(const QString& text) {
    if (text.isEmpty()) return text;
    // Long lines wrap, but an address stays whole: the layout would break it after its "//" or a "/".
    // Word joiners between its characters (drawn as nothing) leave it no place to break.
    static const QRegularExpression address(QStringLiteral("[A-Za-z][A-Za-z0-9+.-]*://\\S+"));
    QString shown;
    qsizetype from = 0;
    // Copies the text piece by piece: what lies before each address goes over unchanged, and from
    // marks where the last address ended. With no address the loop does nothing and the whole text
    // is added after it.
    for (auto it = address.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        shown += text.mid(from, match.capturedStart() - from);
        const QString whole = match.captured();
        for (qsizetype i = 0; i < whole.size(); ++i)
            shown += (i > 0 ? QString(QChar(0x2060)) : QString()) + whole[i];
        from = match.capturedEnd();
    }
    shown += text.mid(from);
    // Escaping comes last: done earlier, joiners could land inside an entity such as "&amp;" and
    // spoil it. It also keeps a "<" in a command line from being read as markup. pre-wrap
    // preserves the line breaks between the tooltip's lines.
    return QStringLiteral("<p style=\"white-space:pre-wrap\">") + shown.toHtmlEscaped() +
           QStringLiteral("</p>");
}

QString containerActionDone(const DockerAction& action) {
    return std::visit(
        [](const auto& a) {
            using A = std::decay_t<decltype(a)>;
            // Picks the branch at compile time, as the alternatives have different members. The
            // last branch takes whatever is left, so a new alternative without a project member
            // will not compile until it gets its own branch.
            if constexpr (std::is_same_v<A, DockerAction::StopContainer>)
                return RowTexts::tr("Stopped %1").arg(a.name);
            else if constexpr (std::is_same_v<A, DockerAction::DownService>)
                return RowTexts::tr("Took down %1").arg(a.service);
            else
                return RowTexts::tr("Took down project %1").arg(a.project);
        },
        action.value);
}

QString rowSpokenName(const ListeningPort& port, const std::optional<DockerBinding>& docker,
                      const ProcessPresentation& presentation, ServiceKind kind, const QString& currentUser,
                      const QString& homeDirectory) {
    const RowSubtitle subtitle = rowSubtitle(port, docker, presentation, currentUser, homeDirectory);
    QStringList parts{QString::number(port.port), rowName(docker, presentation), ServiceKinds::label(kind)};
    // An empty part would be joined as two separators in a row.
    if (!subtitle.text.isEmpty()) parts << subtitle.text;
    // Follows the subtitle's flag, so a container row does not speak the forwarder's PID.
    if (subtitle.showsPid) parts << RowTexts::tr("PID %1").arg(port.pid);
    if (reachableFromNetwork(port.bindAddress)) parts << RowTexts::tr("reachable from the network");
    return parts.join(RowTexts::tr(", ", "between the parts of a row's spoken name"));
}

QStringList unitLines(const SystemdUnit& unit, bool startedAgain) {
    QStringList lines{unit.manager.user ? RowTexts::tr("Your systemd unit %1").arg(unit.name)
                                        : RowTexts::tr("systemd unit %1").arg(unit.name)};
    // Tells why a kill did not last: systemd brings the service back until the unit itself is
    // stopped.
    if (startedAgain) lines << RowTexts::tr("Started again by systemd after a kill: stop the unit to end it");
    return lines;
}

QString unitConfirmationText(const SystemdUnit& unit) {
    return RowTexts::tr("Press again to stop %1").arg(unit.displayName());
}

QString killFailureText(const KillError& error, bool fromKeyboard) {
    // The error's own description serves pointer users and all other errors; this case names the
    // keys, since a listener who came by keyboard needs them to go on.
    if (error.kind == KillError::Case::stillRunning && fromKeyboard)
        return RowTexts::tr("Still running. Press Ctrl+Shift+Backspace to force kill");
    return error.description();
}

QString confirmationText(const ListeningPort& port, const std::optional<DockerBinding>& docker,
                         const ProcessPresentation& presentation, bool force) {
    if (docker && !force) {
        // Derived by the same function as the container's control, so the prompt names the action
        // that the second press carries out.
        const DockerAction action = rowContainerAction(docker->container);
        return (action.stopsContainer() ? RowTexts::tr("Press again to stop %1")
                                        : RowTexts::tr("Press again to take down %1"))
            .arg(serviceOrName(docker->container));
    }
    // A container row's force kill ends the engine's forwarder, as its menu says.
    if (docker)
        return port.hasProcess()
                   ? RowTexts::tr("Press again to force kill the container engine's forwarder, PID %1")
                         .arg(port.pid)
                   : RowTexts::tr("Press again to force kill the container engine's forwarder");
    // No container is left at this point, so rowName() gives the name of the process.
    return (force ? RowTexts::tr("Press again to force kill %1") : RowTexts::tr("Press again to kill %1"))
        .arg(rowName(docker, presentation));
}
