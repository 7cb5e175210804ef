#pragma once

#include <QHashFunctions>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QUrl>
#include <optional>

enum class ServiceKind {
    http,
    https,
    ftp,
    ssh,
    postgres,
    mysql,
    redis,
    mongo,
    mssql,
    elasticsearch,
    memcached,
    rabbitmq,
    kafka,
    vnc,
    smb,
    afp,
    tcp,
    udp, // a UDP listener on a port that names no kind
    dns, // UDP kinds named by their port: 53
    mdns, // 5353
    quic, // 443 and 8443, HTTP/3
};

// The desktop's standard named colours that kinds are tinted with.
enum class NamedColor {
    blue,
    green,
    orange,
    purple,
    indigo,
    teal,
    red,
    mint,
    yellow,
    cyan,
    pink,
    brown,
    gray
};

namespace ServiceKinds {
const QList<ServiceKind>& allCases();
QString rawValue(ServiceKind kind);
std::optional<ServiceKind> fromRawValue(QStringView raw);
QString label(ServiceKind kind);
NamedColor tint(ServiceKind kind);
QString symbolName(ServiceKind kind);
} // namespace ServiceKinds

inline size_t qHash(ServiceKind kind, size_t seed = 0) {
    return qHash(ServiceKinds::rawValue(kind), seed);
}

// A port's kind of service and the address it can be opened or copied at, when it has one.
struct ServiceInfo {
    ServiceKind kind = ServiceKind::tcp;
    std::optional<QUrl> url;

    bool operator==(const ServiceInfo&) const = default;
};

size_t qHash(const ServiceInfo& info, size_t seed = 0);

Q_DECLARE_METATYPE(ServiceInfo)
