#pragma once

#include "ServiceKind.h"

#include <QSet>
#include <optional>

// The 33 ports 3000–3010, 8000–8010 and 8080–8090 that development web servers favour.
const QSet<quint16>& commonWebPorts();

// The host used in addresses, copies and probes: "localhost" for loopback and wildcard binds, an IPv6
// address in brackets, any other IP address unchanged, and nothing (empty) for what is not an address.
QString urlHost(const QString& bindAddress);

// The kind of service behind a host port and its address. `name` is what listens there; `containerPort`
// is present only for a port a container publishes. For a process the name wins over the port; for a
// container the port inside it wins over the name.
ServiceInfo classifyService(quint16 port, const QString& name, const QString& bindAddress,
                            std::optional<quint16> containerPort);

// A UDP port's kind: the few a port number names, else plain UDP; none has an address to open.
ServiceKind udpKind(quint16 port);

// The name half of classifyService; `lowercasedName` is already lower case.
std::optional<ServiceInfo> classifyByName(const QString& lowercasedName, const QString& host, quint16 port);

// A port that answered the HTTP probe.
ServiceInfo httpService(quint16 port, const QString& bindAddress);
