/*
 * Decides, for each pass over the listening ports, which notifications to post. Ports held back
 * earlier are joined with the fresh ones, grouped by owner and turned into one request per owner,
 * or into a single summary when there are too many. Three pieces of state carry over between
 * passes: the ports held back, the times of recent posts and what each owner announced last.
 */
#include "NewPortAnnouncer.h"

#include "docker/ContainerListing.h"

namespace {
// "a, b and c", or the first `shown` and "and N more".
QString listed(const QStringList& items, qsizetype shown = 3) {
    // The list must not be empty, as last() below needs an item. With three shown, five items give
    // "a, b, c and 2 more".
    if (items.size() == 1) return items.first();
    const QString comma = NewPortAnnouncer::tr(", ", "between the items of a list");
    if (items.size() <= shown)
        return NewPortAnnouncer::tr("%1 and %2", "a list and its last item")
            .arg(items.mid(0, items.size() - 1).join(comma), items.last());
    return NewPortAnnouncer::tr("%1 and %n more", nullptr, int(items.size() - shown))
        .arg(items.mid(0, shown).join(comma));
}
} // namespace

const QString NewPortAnnouncer::summaryIdentifier = QStringLiteral("new-services");

// The container goes first because the process name would be that of the forwarder, which would
// put the ports of different containers under one owner.
QString NewPort::owner() const {
    return binding ? serviceOrName(binding->container) : port.processName;
}

NewPortAnnouncer::NewPortAnnouncer(Single single, Clock now)
    : single_(std::move(single)), now_(std::move(now)) {}

// The post times stay, so switching notifications off and on does not reset the limit per minute.
void NewPortAnnouncer::reset() {
    held_.clear();
    recent_.clear();
}

QList<NotificationRequest> NewPortAnnouncer::announce(const QList<NewPort>& fresh,
                                                      const QSet<QString>& listed) {
    const auto now = now_();
    // Times are appended in order, so the oldest is in front and the loop can stop at the first
    // one younger than a minute.
    while (!posted_.empty() && now - posted_.front() >= std::chrono::minutes(1))
        posted_.pop_front();
    // The time is renewed whenever the owner is announced again, so ports opened at 0, 8 and 16
    // seconds all fold into one notification.
    recent_.removeIf([&](const auto& entry) { return now - entry.value().at >= foldWindow; });

    // What was held back comes first, if it still listens.
    QList<NewPort> ports;
    for (const NewPort& port : std::as_const(held_))
        if (listed.contains(port.port.id())) ports.append(port);
    const bool hadHeld = !ports.isEmpty();
    held_.clear();
    ports += fresh;
    if (ports.isEmpty()) return {};

    // With 8 posts in the last minute, room is 2. It does not go below zero, since a pass posts at
    // most room requests.
    const int room = perMinute - int(posted_.size());
    if (room <= 0) {
        held_ = ports;
        return {};
    }

    // One notification per owner: a single port as it always was, several ports of one owner (in this
    // pass, or with those it announced moments ago) as one that replaces the earlier.
    QList<NotificationRequest> requests;
    // Kept apart from recent_ until the outcome is known: a summary discards these entries, and
    // the iterator into recent_ used below must stay valid.
    QHash<QString, Recent> touched;
    // QHash has no fixed order, so this list keeps the owners in the order they first appear.
    QStringList owners;
    QHash<QString, QList<NewPort>> byOwner;
    for (const NewPort& port : std::as_const(ports)) {
        const QString owner = port.owner();
        if (!byOwner.contains(owner)) owners.append(owner);
        byOwner[owner].append(port);
    }
    for (const QString& owner : std::as_const(owners)) {
        QList<NewPort> group = byOwner.value(owner);
        const auto earlier = recent_.constFind(owner);
        if (earlier == recent_.cend() && group.size() == 1) {
            const NotificationRequest request = single_(group.first());
            requests.append(request);
            touched.insert(owner, {request.identifier, now, group});
            continue;
        }
        QString identifier = QStringLiteral("owner:") + owner;
        if (earlier != recent_.cend()) {
            identifier = earlier->identifier;
            QList<NewPort> still;
            // Keeps earlier ports that still listen and are not in the new group. With 3000 and
            // 3001 announced, 3000 closed and 3002 new, the group becomes 3001 and 3002.
            for (const NewPort& port : earlier->ports)
                if (listed.contains(port.port.id()) &&
                    std::none_of(group.cbegin(), group.cend(),
                                 [&](const NewPort& p) { return p.port.id() == port.port.id(); }))
                    still.append(port);
            group = still + group;
        }
        // Left with one port, the earlier notification becomes that port's own, with its actions.
        NotificationRequest request =
            group.size() == 1 ? single_(group.first()) : NewPortAnnouncer::group(identifier, owner, group);
        // single_ sets an identifier of its own; the earlier one has to win for the old
        // notification to be replaced.
        request.identifier = identifier;
        requests.append(request);
        touched.insert(owner, {identifier, now, group});
    }

    // Three ports of three owners stay below the first limit, but with room for 2 they still
    // become a summary. As room is at least 1 here, a summary always fits.
    if (ports.size() > summaryAbove || requests.size() > room || (hadHeld && requests.size() > 1)) {
        requests = {summary(ports)};
        // Owners named only in a summary are not recorded, so their next port is not folded into
        // it.
        touched.clear();
    }
    for (auto it = touched.cbegin(); it != touched.cend(); ++it)
        recent_.insert(it.key(), it.value());
    // A request that replaces an earlier notification uses up a slot as well.
    for (qsizetype i = 0; i < requests.size(); ++i)
        posted_.push_back(now);
    return requests;
}

NotificationRequest NewPortAnnouncer::summary(const QList<NewPort>& ports) {
    QStringList lines;
    for (const NewPort& port : ports)
        lines << tr("%1 on %2", "a new service and its port")
                     .arg(port.owner(), QString::number(port.port.port));
    QString body = lines.mid(0, 3).join(u'\n');
    // Five ports give three lines and "and 2 more".
    if (lines.size() > 3) body += u'\n' + tr("and %n more", nullptr, int(lines.size() - 3));
    return {summaryIdentifier, tr("%n new services", nullptr, int(ports.size())), body, {}, std::nullopt};
}

NotificationRequest NewPortAnnouncer::group(const QString& identifier, const QString& owner,
                                            const QList<NewPort>& ports) {
    QStringList numbers;
    for (const NewPort& port : ports)
        numbers << QString::number(port.port.port);
    return {identifier,
            tr("New services on ports %1").arg(listed(numbers)),
            tr("%1 started listening").arg(owner),
            {},
            std::nullopt};
}
