/*
 * Works out which kind of service a port carries and the URL it can be opened at. classifyService
 * and httpService first turn the bind address into a URL host with urlHost. classifyService then
 * tries the listener's name and the port number, in an order that depends on whether a container
 * publishes the port. A kind found by name or number passes through withAddress, which looks up
 * its scheme and builds the URL or leaves it out. UDP ports have a table of their own and get no
 * address. The only state is two constant sets, filled on first use.
 */
#include "ServiceClassifier.h"

#include "TcpConnection.h"

#include <sys/socket.h>

namespace {

// A kind's address: its scheme, and the one port that the address leaves out (none when it always
// writes the port, even port 0).
struct AddressForm {
    const char* scheme;
    std::optional<quint16> implicitPort;
};

// Has no default label, so a compiler that warns about unhandled enumerators points here when a
// kind is added. Nothing returned means the kind has no address to open, which withAddress passes
// on as a ServiceInfo without a URL.
std::optional<AddressForm> addressForm(ServiceKind kind) {
    switch (kind) {
    case ServiceKind::http:
        return AddressForm{"http", std::nullopt};
    case ServiceKind::https:
        return AddressForm{"https", std::nullopt};
    case ServiceKind::ftp:
        return AddressForm{"ftp", 21};
    case ServiceKind::ssh:
        return AddressForm{"ssh", 22};
    case ServiceKind::postgres:
        return AddressForm{"postgresql", std::nullopt};
    case ServiceKind::mysql:
        return AddressForm{"mysql", std::nullopt};
    case ServiceKind::redis:
        return AddressForm{"redis", std::nullopt};
    case ServiceKind::mongo:
        return AddressForm{"mongodb", std::nullopt};
    case ServiceKind::elasticsearch:
        return AddressForm{"http", std::nullopt};
    case ServiceKind::rabbitmq:
        return AddressForm{"amqp", std::nullopt};
    case ServiceKind::vnc:
        return AddressForm{"vnc", 5900};
    case ServiceKind::smb:
        return AddressForm{"smb", 445};
    case ServiceKind::afp:
        return AddressForm{"afp", 548};
    case ServiceKind::mssql:
    case ServiceKind::memcached:
    case ServiceKind::kafka:
    case ServiceKind::tcp:
    case ServiceKind::udp:
    case ServiceKind::dns:
    case ServiceKind::mdns:
    case ServiceKind::quic:
        return std::nullopt;
    }
    return std::nullopt;
}

// Holds single numbers only; the web ranges are in commonWebPorts, and no port is in both. A
// number in neither, such as 80, is left to the name.
std::optional<ServiceKind> kindOfExactPort(quint16 port) {
    switch (port) {
    case 443:
    case 8443:
        return ServiceKind::https;
    case 21:
        return ServiceKind::ftp;
    case 22:
        return ServiceKind::ssh;
    case 5432:
        return ServiceKind::postgres;
    case 3306:
        return ServiceKind::mysql;
    case 6379:
        return ServiceKind::redis;
    case 27017:
        return ServiceKind::mongo;
    case 1433:
        return ServiceKind::mssql;
    case 9200:
        return ServiceKind::elasticsearch;
    case 11211:
        return ServiceKind::memcached;
    case 5672:
        return ServiceKind::rabbitmq;
    case 9092:
        return ServiceKind::kafka;
    case 5900:
        return ServiceKind::vnc;
    case 445:
        return ServiceKind::smb;
    case 548:
        return ServiceKind::afp;
    default:
        return std::nullopt;
    }
}

// The kind survives even when no address can be made. `port` is the one on the host, also for a
// container.
ServiceInfo withAddress(ServiceKind kind, const QString& host, quint16 port) {
    const auto form = addressForm(kind);
    if (!form || host.isEmpty()) return {kind, std::nullopt};
    // Built from its parts, never pasted together as text, so that no host can change its shape.
    QUrl url;
    url.setScheme(QLatin1StringView(form->scheme));
    // urlHost writes IPv6 in brackets: "[::1%eth0]" goes in as "::1%eth0", and QUrl puts the
    // brackets back when it writes the address. A host that opens with a bracket must also close
    // with one, as the last character is cut unseen.
    url.setHost(host.startsWith(u'[') ? host.mid(1, host.size() - 2) : host, QUrl::StrictMode);
    if (port != form->implicitPort) url.setPort(port);
    if (!url.isValid() || url.host().isEmpty()) return {kind, std::nullopt};
    return {kind, url};
}

} // namespace

const QSet<quint16>& commonWebPorts() {
    static const QSet<quint16> ports = [] {
        QSet<quint16> set;
        // Both ends count: 8080 adds the eleven ports 8080 to 8090.
        for (quint16 first : {3000, 8000, 8080})
            for (quint16 p = first; p <= first + 10; ++p)
                set.insert(p);
        return set;
    }();
    return ports;
}

QString urlHost(const QString& bindAddress) {
    static const QSet<QString> local{"*", "", "127.0.0.1", "::1", "0.0.0.0", "::", "localhost"};
    if (local.contains(bindAddress)) return QStringLiteral("localhost");
    // Only an address: a host name or anything else in its place would point the address elsewhere.
    // An IPv6 address may name its interface ("fe80::1%eth0"); the address before it must be one.
    const qsizetype zone = bindAddress.indexOf(u'%');
    // The zone is cut off for the check alone, since inet_pton takes none: "fe80::1%eth0" is
    // tested as "fe80::1" and returned as "[fe80::1%eth0]".
    const auto addresses = TcpConnection::addressesOf(zone < 0 ? bindAddress : bindAddress.left(zone));
    // Two addresses come back only for "localhost", which gets this far when a zone is attached to
    // it; that is refused like any other text that is no address.
    if (addresses.size() != 1) return {};
    if (addresses.first().family == AF_INET6) return u'[' + bindAddress + u']';
    return zone < 0 ? bindAddress : QString();
}

// The first match wins, by substring except for sshd, which must be the whole name. "mysqld" and
// "mongod" leave out the clients mysql and mongo.
std::optional<ServiceInfo> classifyByName(const QString& lowered, const QString& host, quint16 port) {
    auto has = [&](const char* part) { return lowered.contains(QLatin1StringView(part)); };
    std::optional<ServiceKind> kind;
    if (has("postgres"))
        kind = ServiceKind::postgres;
    else if (has("mysqld") || has("mariadb"))
        kind = ServiceKind::mysql;
    else if (has("redis"))
        kind = ServiceKind::redis;
    else if (has("mongod"))
        kind = ServiceKind::mongo;
    else if (has("mssql") || has("sqlservr"))
        kind = ServiceKind::mssql;
    else if (has("elasticsearch") || has("opensearch"))
        kind = ServiceKind::elasticsearch;
    else if (has("memcached"))
        kind = ServiceKind::memcached;
    else if (has("rabbitmq"))
        kind = ServiceKind::rabbitmq;
    else if (has("kafka"))
        kind = ServiceKind::kafka;
    else if (lowered == u"sshd")
        kind = ServiceKind::ssh;
    else if (has("ftpd"))
        kind = ServiceKind::ftp;
    // Nothing at all means the name is unknown and the caller goes on looking; a result without a
    // URL means the kind is known but has no address.
    if (!kind) return std::nullopt;
    return withAddress(*kind, host, port);
}

ServiceInfo classifyService(quint16 port, const QString& name, const QString& bindAddress,
                            std::optional<quint16> containerPort) {
    const QString host = urlHost(bindAddress);
    const QString lowered = name.toLower();
    if (!containerPort)
        if (auto byName = classifyByName(lowered, host, port)) return *byName;

    // The inner port only picks the kind. The addresses below keep `port`, the one that can be
    // reached from the host.
    const quint16 keyPort = containerPort.value_or(port);
    if (const auto kind = kindOfExactPort(keyPort)) return withAddress(*kind, host, port);
    if (commonWebPorts().contains(keyPort)) return withAddress(ServiceKind::http, host, port);
    // Only a container can gain from this look: a process's name was already tried above.
    if (auto byName = classifyByName(lowered, host, port)) return *byName;
    return {ServiceKind::tcp, std::nullopt};
}

ServiceInfo httpService(quint16 port, const QString& bindAddress) {
    return withAddress(ServiceKind::http, urlHost(bindAddress), port);
}

// Kept apart from kindOfExactPort because the same number means something else over UDP: 443 is
// https there and quic here.
ServiceKind udpKind(quint16 port) {
    switch (port) {
    case 53:
        return ServiceKind::dns;
    case 5353:
        return ServiceKind::mdns;
    case 443:
    case 8443:
        return ServiceKind::quic;
    default:
        return ServiceKind::udp;
    }
}
