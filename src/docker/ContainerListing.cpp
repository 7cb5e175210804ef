/*
 * Reads container listings in three JSON forms (docker's lines, podman's array and the engine
 * API's array) into one list of DockerContainer, and indexes that list by published port.
 * listContainers runs the client and hands its output to the matching parser on a pool thread. The
 * parsers share the helpers at the top, so duplicate ports and host addresses are treated alike
 * whatever the source. An entry or port that cannot be read is skipped and the rest of the listing
 * is kept. bindingMap then answers which container stands behind a host port.
 */
#include "ContainerListing.h"

#include "discovery/TextParsing.h"

#include <QCoroFuture>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QtConcurrent/QtConcurrentRun>

using namespace std::chrono_literals;

namespace {
// A container's mappings as they are read: a host port of a protocol counts once, the first time (IPv4
// and IPv6 publish the same port twice).
struct Mappings {
    // The list keeps the order of reading, while the set answers quickly whether a port was seen.
    // add() changes both together.
    QList<DockerPortMapping> list;
    QSet<PublishedPort> taken;
    // The address is not part of the key, so the first address read for a port is the one kept.
    // 53/tcp and 53/udp are two keys and both stay.
    void add(quint16 host, quint16 inside, QString address, bool udp) {
        if (taken.contains(PublishedPort{host, udp})) return;
        taken.insert({host, udp});
        list.append({host, inside, std::move(address), udp});
    }
};

// A compose project's or service's label, as Docker's compose or podman-compose writes it.
std::optional<QString> composeLabel(const QJsonObject& labels, const char* what) {
    // Docker's prefix is tried first. A label that is present but empty is still returned, so a
    // missing label (nullopt) stays distinct from an empty one.
    for (const char* tool : {"com.docker.compose.", "io.podman.compose."})
        if (const QJsonValue value = labels.value(QLatin1String(tool) + QLatin1String(what)); value.isString())
            return value.toString();
    return std::nullopt;
}

// An engine's host address as rows name addresses: every address of either family is "*", an IPv6
// address goes in brackets.
QString rowAddress(QStringView address) {
    // Brackets come off first so that both spellings meet the same tests: "[::]" and "::" become
    // "*", and "[::1]" and "::1" both come out as "[::1]".
    if (address.startsWith(u'[') && address.endsWith(u']')) address = address.mid(1, address.size() - 2);
    if (address.isEmpty() || address == u"0.0.0.0" || address == u"::") return QStringLiteral("*");
    if (address.contains(u':')) return u'[' + address.toString() + u']';
    return address.toString();
}
} // namespace

size_t qHash(const PublishedPort& port, size_t seed) {
    return qHashMulti(seed, port.port, port.udp);
}

size_t qHash(const DockerPortMapping& mapping, size_t seed) {
    return qHashMulti(seed, mapping.hostPort, mapping.containerPort, mapping.hostAddress, mapping.udp);
}

size_t qHash(const DockerContainer& c, size_t seed) {
    // value_or alone would give a missing project and an empty one the same input; has_value keeps
    // them apart. The same holds for the service.
    return qHashMulti(seed, c.id, c.name, c.project.value_or(QString()), c.project.has_value(),
                      c.service.value_or(QString()), c.service.has_value(),
                      qHashRange(c.ports.begin(), c.ports.end()), int(c.engine), c.endpoint,
                      c.listingFailure);
}

// The host address that bindingMap also stores is not mixed in, so bindings that differ only there
// share a hash.
size_t qHash(const DockerBinding& binding, size_t seed) {
    return qHashMulti(seed, binding.container, binding.containerPort);
}

// The format has to fit the parser listContainers picks for the same engine: one JSON array for
// podman, one JSON object per line for docker. docker shortens ids unless told --no-trunc.
QStringList listingArguments(ContainerEngine engine) {
    if (engine == ContainerEngine::podman) return {"ps", "--format", "json"};
    return {"ps", "--no-trunc", "--format", "{{json .}}"};
}

QCoro::Task<QList<DockerContainer>> listContainers(DockerLocator& locator) {
    const auto client = locator.client();
    if (!client) co_return QList<DockerContainer>{};
    const ContainerEngine engine = client->engine;
    const auto result = co_await locator.run(listingArguments(engine), 5s);
    // The order matters, as the result may be read only once it is known to exist. A failed start,
    // a time-out and a bad exit all give an empty list, which the caller cannot tell from an
    // engine without containers.
    if (!result || result->timedOut || result->status != 0) co_return QList<DockerContainer>{};
    // Parsed off the interface thread, like every tool's output.
    auto parsing = QtConcurrent::run([output = result->stdoutText, engine] {
        return engine == ContainerEngine::podman ? parsePodmanContainers(output) : parseContainers(output);
    });
    co_return co_await parsing;
}

QList<DockerContainer> parsePodmanContainers(QStringView output) {
    const QJsonDocument document = QJsonDocument::fromJson(output.toUtf8());
    QList<DockerContainer> containers;
    if (!document.isArray()) return containers;
    for (const QJsonValue& entry : document.array()) {
        const QJsonObject object = entry.toObject();
        // The id is accepted under either spelling of its key, and the names below as an array or
        // as a single text.
        const QJsonValue id = object.contains(u"Id") ? object.value(u"Id") : object.value(u"ID");
        const QJsonValue names = object.value(u"Names");
        // first() of an empty array is an undefined value, which turns into an empty name, and the
        // entry is then skipped.
        const QString name = names.isArray() ? names.toArray().first().toString() : names.toString();
        if (!id.isString() || id.toString().isEmpty() || name.isEmpty()) continue;

        const QJsonObject labels = object.value(u"Labels").toObject();

        Mappings ports;
        for (const QJsonValue& portValue : object.value(u"Ports").toArray()) {
            const QJsonObject port = portValue.toObject();
            // One entry can carry several protocols, as in "tcp,udp"; without the key it counts as
            // tcp.
            const QStringList protocols = port.value(u"protocol").toString(QStringLiteral("tcp")).split(u',');
            // Reads the number under the first key, or under the second when the first is absent.
            // A missing or non-numeric value becomes -1, which the range check below rejects.
            auto number = [&](const char* key, const char* oldKey) {
                const QJsonValue value = port.contains(QLatin1String(key))
                                             ? port.value(QLatin1String(key))
                                             : port.value(QLatin1String(oldKey));
                return value.isDouble() ? value.toInteger(-1) : -1;
            };
            const qint64 host = number("host_port", "hostPort"),
                         inside = number("container_port", "containerPort");
            const qint64 range = port.contains(u"range") ? port.value(u"range").toInteger(-1) : 1;
            // The last port of the range must fit as well: host 65530 with range 6 ends at 65535
            // and passes, with range 7 it ends at 65536 and the whole entry is skipped.
            if (host < 1 || inside < 1 || range < 1 || host + range - 1 > 65535 || inside + range - 1 > 65535)
                continue;
            const QString address = rowAddress(port.contains(u"host_ip") ? port.value(u"host_ip").toString()
                                                                         : port.value(u"hostIP").toString());
            // Expands a range into single mappings for each protocol named: host 8000, container
            // 80 and range 3 give 8000 to 80, 8001 to 81 and 8002 to 82.
            for (const bool udp : {false, true})
                if (protocols.contains(udp ? QStringLiteral("udp") : QStringLiteral("tcp")))
                    for (qint64 i = 0; i < range; ++i)
                        ports.add(quint16(host + i), quint16(inside + i), address, udp);
        }
        // No endpoint is passed, unlike in parseAPIContainers, as these containers were listed by
        // the client.
        containers.append({id.toString(), name,
                           composeLabel(labels, "project"),
                           composeLabel(labels, "service"), ports.list,
                           ContainerEngine::podman});
    }
    return containers;
}

std::optional<QList<DockerContainer>> parseAPIContainers(QByteArrayView json, ContainerEngine engine,
                                                         const QString& endpoint) {
    const QJsonDocument document = QJsonDocument::fromJson(json.toByteArray());
    // An answer that is not an array gives nullopt, so the caller can tell it from an engine that
    // lists no containers.
    if (!document.isArray()) return std::nullopt;
    QList<DockerContainer> containers;
    for (const QJsonValue& entry : document.array()) {
        const QJsonObject object = entry.toObject();
        const QString id = object.value(u"Id").toString();
        QString name = object.value(u"Names").toArray().first().toString();
        // The API writes names with a leading slash, so "/web" becomes "web" as the client prints
        // it.
        if (name.startsWith(u'/')) name.remove(0, 1);
        if (id.isEmpty() || name.isEmpty()) continue;

        const QJsonObject labels = object.value(u"Labels").toObject();
        Mappings ports;
        for (const QJsonValue& portValue : object.value(u"Ports").toArray()) {
            const QJsonObject port = portValue.toObject();
            const QString type = port.value(u"Type").toString();
            // A port the container exposes but does not publish has no PublicPort.
            const qint64 host = port.value(u"PublicPort").toInteger(-1),
                         inside = port.value(u"PrivatePort").toInteger(-1);
            // Checked before the casts below, since a quint16 would wrap: 65616 would turn into
            // port 80. A missing number is -1 and fails here too.
            if ((type != u"tcp" && type != u"udp") || host < 1 || host > 65535 || inside < 1 ||
                inside > 65535)
                continue;
            ports.add(quint16(host), quint16(inside), rowAddress(port.value(u"IP").toString()),
                      type == u"udp");
        }
        // The engine and its socket stay with the container, so that a later action can be sent to
        // the engine that listed it.
        containers.append({id, name, composeLabel(labels, "project"),
                           composeLabel(labels, "service"), ports.list,
                           engine, endpoint});
    }
    return containers;
}

QList<DockerContainer> parseContainers(QStringView output) {
    QList<DockerContainer> containers;
    // Each line is a document of its own, so a line that does not parse costs only its own
    // container.
    for (QStringView line : output.split(u'\n', Qt::SkipEmptyParts))
        if (auto container = parseContainerLine(line)) containers.append(std::move(*container));
    return containers;
}

std::optional<DockerContainer> parseContainerLine(QStringView line) {
    const QJsonDocument document = QJsonDocument::fromJson(line.toUtf8());
    if (!document.isObject()) return std::nullopt;
    const QJsonObject object = document.object();
    const QJsonValue id = object.value(u"ID"), names = object.value(u"Names");
    if (!id.isString() || !names.isString()) return std::nullopt;

    // This format gives the labels as one text, not as a JSON object, hence the separate reader.
    const QHash<QString, QString> labels = parseLabels(object.value(u"Labels").toString());
    auto label = [&](const QString& key) -> std::optional<QString> {
        if (const auto it = labels.constFind(key); it != labels.cend()) return *it;
        return std::nullopt;
    };
    return DockerContainer{
        id.toString(), names.toString(), label(QStringLiteral("com.docker.compose.project")),
        label(QStringLiteral("com.docker.compose.service")), parsePorts(object.value(u"Ports").toString())};
}

QHash<QString, QString> parseLabels(QStringView text) {
    QHash<QString, QString> labels;
    for (QStringView item : text.split(u',', Qt::SkipEmptyParts)) {
        // The first "=" separates, so a value may contain more of them: "a=b=c" is key a with
        // value "b=c". A piece without one is skipped, and a repeated key keeps its last value.
        const qsizetype eq = item.indexOf(u'=');
        if (eq < 0) continue;
        labels.insert(item.left(eq).toString(), item.mid(eq + 1).toString());
    }
    return labels;
}

QList<DockerPortMapping> parsePorts(QStringView text) {
    Mappings mappings;
    for (QStringView rawItem : text.split(u',', Qt::SkipEmptyParts)) {
        const QStringView item = trimBlanks(rawItem);
        const bool udp = item.endsWith(u"/udp");
        if (!udp && !item.endsWith(u"/tcp")) continue;
        const qsizetype arrow = item.indexOf(u"->");
        // A port that is exposed but not published, such as "80/tcp", has no arrow.
        if (arrow < 0) continue;
        const QStringView hostSide = item.left(arrow);
        // The last colon, because an IPv6 address has colons of its own, as in "[::]:8080".
        const qsizetype colon = hostSide.lastIndexOf(u':');
        if (colon < 0) continue;
        const auto hostPorts = parsePortSpec(hostSide.mid(colon + 1));
        const QStringView containerSide = item.mid(arrow + 2);
        // Cuts off the protocol; "/tcp" and "/udp" are both 4 characters long.
        const auto containerPorts =
            parsePortSpec(containerSide.left(std::max<qsizetype>(containerSide.size() - 4, 0)));
        // Equal sizes let one index walk both lists below. An item such as 8000-8002->80 is
        // skipped.
        if (!hostPorts || !containerPorts || hostPorts->size() != containerPorts->size()) continue;
        const QString address = rowAddress(hostSide.left(colon));
        for (qsizetype i = 0; i < hostPorts->size(); ++i)
            mappings.add((*hostPorts)[i], (*containerPorts)[i], address, udp);
    }
    return mappings.list;
}

// Gives the ports of "8080" or of a range such as "80-82", which becomes 80, 81 and 82. Empty
// pieces are dropped, so "80-" reads as 80 and a lone "-" gives nullopt. In "1-2-3" the second
// piece is "2-3", which is no number, so it is refused as well.
std::optional<QList<quint16>> parsePortSpec(QStringView text) {
    QList<QStringView> pieces;
    const qsizetype dash = text.indexOf(u'-');
    for (QStringView piece :
         dash < 0 ? QList<QStringView>{text} : QList<QStringView>{text.left(dash), text.mid(dash + 1)})
        if (!piece.isEmpty()) pieces.append(piece);

    if (pieces.size() == 1) {
        if (const auto port = parseDecimal<quint16>(pieces[0])) return QList<quint16>{*port};
        return std::nullopt;
    }
    if (pieces.size() == 2) {
        const auto low = parseDecimal<quint16>(pieces[0]), high = parseDecimal<quint16>(pieces[1]);
        if (!low || !high || *low > *high) return std::nullopt;
        QList<quint16> ports;
        // The counter is an int because a quint16 would wrap from 65535 to 0, and a range ending
        // at 65535 would never finish.
        for (int p = *low; p <= *high; ++p)
            ports.append(quint16(p));
        return ports;
    }
    return std::nullopt;
}

DockerBindings bindingMap(const QList<DockerContainer>& containers) {
    DockerBindings bindings;
    for (const DockerContainer& container : containers)
        for (const DockerPortMapping& mapping : container.ports)
            if (const PublishedPort key{mapping.hostPort, mapping.udp}; !bindings.contains(key))
                bindings.insert(key, DockerBinding{container, mapping.containerPort, mapping.hostAddress});
    return bindings;
}

QString serviceOrName(const DockerContainer& container) {
    // An empty service label still counts as a service and is returned as it is; the name stands
    // in only when there is none.
    return container.service.value_or(container.name);
}

bool isDockerBackend(const QString& processName) {
    // Docker Desktop's backend (and its vpnkit) forwards the ports of its machine; the engine itself: the
    // userland proxy, the daemon itself when the proxy is off, and rootless Docker's port driver.
    // Podman: conmon holds the published ports of a rootful container open; a rootless one's are held
    // by rootlessport (with its child), by slirp4netns with its own port handler, or by pasta (Podman 5's
    // default, built as pasta.avx2 where the processor allows).
    static const QStringList names{"com.docker.backend",
                                   "vpnkit",
                                   "docker-proxy",
                                   "dockerd",
                                   "rootlesskit",
                                   "conmon",
                                   "rootlessport",
                                   "rootlessport-child",
                                   "slirp4netns",
                                   "pasta",
                                   "pasta.avx2"};
    // Tools may cut process names short: lsof shows 9 characters by default, so com.docker.backend
    // arrives as "com.docke". A prefix therefore matches from 9 characters on, while a shorter
    // name such as "docker" has to equal an entry in full.
    for (const QString& name : names)
        if (processName == name || (processName.size() >= 9 && name.startsWith(processName))) return true;
    return false;
}
