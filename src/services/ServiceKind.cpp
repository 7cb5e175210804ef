/*
 * Keeps the fixed facts about each kind of service in one table and answers questions about a kind
 * by reading its row. The enumerator's value is the row number, so the enum and the table must
 * keep the same order. allCases and fromRawValue go the other way and make a kind from a row
 * number.
 */
#include "ServiceKind.h"

#include <array>

namespace {
struct KindFacts {
    const char* raw;
    const char* label;
    NamedColor tint;
    const char* symbol;
};

// A new kind needs its row at the same place as in the enum, and the size raised. A row too many
// does not compile, but a missing one is filled with null pointers. ServiceKind::ssh has the value
// 3 and so reads the fourth row.
constexpr std::array<KindFacts, 21> facts{{
    {"http", "HTTP", NamedColor::blue, "globe"},
    {"https", "HTTPS", NamedColor::green, "globe"},
    {"ftp", "FTP", NamedColor::orange, "folder.badge.gearshape"},
    {"ssh", "SSH", NamedColor::purple, "terminal"},
    {"postgres", "Postgres", NamedColor::indigo, "cylinder.split.1x2"},
    {"mysql", "MySQL", NamedColor::teal, "cylinder.split.1x2"},
    {"redis", "Redis", NamedColor::red, "cylinder.split.1x2"},
    {"mongo", "MongoDB", NamedColor::mint, "cylinder.split.1x2"},
    {"mssql", "SQL Server", NamedColor::red, "cylinder.split.1x2"},
    {"elasticsearch", "Elasticsearch", NamedColor::yellow, "cylinder.split.1x2"},
    {"memcached", "Memcached", NamedColor::green, "cylinder.split.1x2"},
    {"rabbitmq", "RabbitMQ", NamedColor::orange, "arrow.left.arrow.right"},
    {"kafka", "Kafka", NamedColor::cyan, "arrow.left.arrow.right"},
    {"vnc", "VNC", NamedColor::pink, "display"},
    {"smb", "SMB", NamedColor::brown, "externaldrive.connected.to.line.below"},
    {"afp", "AFP", NamedColor::brown, "externaldrive.connected.to.line.below"},
    {"tcp", "TCP", NamedColor::gray, "network"},
    {"udp", "UDP", NamedColor::gray, "network"},
    {"dns", "DNS", NamedColor::teal, "network"},
    {"mdns", "mDNS", NamedColor::teal, "dot.radiowaves.left.and.right"},
    {"quic", "QUIC", NamedColor::green, "globe"},
}};

// The index is not checked, so `kind` must be one of the enumerators.
const KindFacts& factsOf(ServiceKind kind) {
    return facts[size_t(kind)];
}
} // namespace

namespace ServiceKinds {
const QList<ServiceKind>& allCases() {
    static const QList<ServiceKind> cases = [] {
        QList<ServiceKind> all;
        for (size_t i = 0; i < facts.size(); ++i)
            all.append(ServiceKind(i));
        return all;
    }();
    return cases;
}

QString rawValue(ServiceKind kind) {
    return QString::fromLatin1(factsOf(kind).raw);
}

// Compares exactly, case included: "http" is found, "HTTP" is not.
std::optional<ServiceKind> fromRawValue(QStringView raw) {
    for (size_t i = 0; i < facts.size(); ++i)
        if (raw == QLatin1StringView(facts[i].raw)) return ServiceKind(i);
    return std::nullopt;
}

QString label(ServiceKind kind) {
    return QString::fromLatin1(factsOf(kind).label);
}

NamedColor tint(ServiceKind kind) {
    return factsOf(kind).tint;
}

QString symbolName(ServiceKind kind) {
    return QString::fromLatin1(factsOf(kind).symbol);
}
} // namespace ServiceKinds

// Uses the same two members as operator==, so equal values hash alike. Whether there is a URL goes
// in separately, which tells a missing one from an empty one.
size_t qHash(const ServiceInfo& info, size_t seed) {
    return qHashMulti(seed, ServiceKinds::rawValue(info.kind), info.url.has_value(),
                      info.url ? info.url->toString() : QString());
}
