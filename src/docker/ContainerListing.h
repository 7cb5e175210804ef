#pragma once

#include "DockerClient.h"

#include <QHash>
#include <QList>
#include <QMetaType>
#include <optional>

// One published port of a container.
struct DockerPortMapping {
    quint16 hostPort = 0;
    quint16 containerPort = 0;
    // The host address it is published on, as rows name addresses: "*" for every address, an IPv6
    // address in brackets.
    QString hostAddress = QStringLiteral("*");
    bool udp = false;
    bool operator==(const DockerPortMapping&) const = default;
};

struct DockerContainer {
    QString id;
    QString name;
    std::optional<QString> project; // compose project label
    std::optional<QString> service; // compose service label
    QList<DockerPortMapping> ports; // at most one per host port and protocol, in the engine's order
    ContainerEngine engine = ContainerEngine::docker;
    // The engine's API socket it was listed from; empty when the client listed it.
    QString endpoint{};
    // Why the engine's latest answer was not used: the container is as its last good answer had it.
    QString listingFailure{};
    bool operator==(const DockerContainer&) const = default;
};

// Which container, and which port inside it, publishes a host port.
struct DockerBinding {
    DockerContainer container;
    quint16 containerPort = 0;
    QString hostAddress = QStringLiteral("*"); // where the engine publishes it
    bool operator==(const DockerBinding&) const = default;
};

// A host port and its protocol: TCP and UDP may publish the same number for different containers.
struct PublishedPort {
    PublishedPort(quint16 number = 0, bool isUDP = false) : port(number), udp(isUDP) {}
    quint16 port;
    bool udp;
    bool operator==(const PublishedPort&) const = default;
};

using DockerBindings = QHash<PublishedPort, DockerBinding>;

size_t qHash(const PublishedPort& port, size_t seed = 0);
size_t qHash(const DockerPortMapping& mapping, size_t seed = 0);
size_t qHash(const DockerContainer& container, size_t seed = 0);
size_t qHash(const DockerBinding& binding, size_t seed = 0);

// The running containers with their published ports, as the client lists them; empty when the client is
// missing, hangs, fails or prints nothing usable.
QCoro::Task<QList<DockerContainer>> listContainers(DockerLocator& locator = DockerLocator::shared());
QStringList listingArguments(ContainerEngine engine = ContainerEngine::docker);

// The engine API's listing (`GET /containers/json`, Docker's and Podman's alike): one JSON array, names
// with a leading "/", labels as an object, ports as objects (IP, PrivatePort, PublicPort, Type). An
// answer that is not a whole array is no listing.
std::optional<QList<DockerContainer>> parseAPIContainers(QByteArrayView json, ContainerEngine engine,
                                                         const QString& endpoint);
// Docker's listing: one JSON object per line, labels and ports as text.
QList<DockerContainer> parseContainers(QStringView output);
// Podman's listing (`ps --format json`, Podman 2 to 5): one JSON array; names as a list, labels as an
// object, ports as objects (host_port, container_port, range, protocol; Podman 2's hostPort and
// containerPort too). Output that is not a whole array gives nothing.
QList<DockerContainer> parsePodmanContainers(QStringView output);
std::optional<DockerContainer> parseContainerLine(QStringView line);
QHash<QString, QString> parseLabels(QStringView text);
QList<DockerPortMapping> parsePorts(QStringView text);
std::optional<QList<quint16>> parsePortSpec(QStringView text);

// Host port and protocol to the first container that publishes it.
DockerBindings bindingMap(const QList<DockerContainer>& containers);

// What a container is called where the user sees it: its compose service, else its name.
QString serviceOrName(const DockerContainer& container);

// Whether a process is the container engine's forwarder. The kernel may cut a name short, so a name
// of at least 9 characters that begins one of the known names counts too.
bool isDockerBackend(const QString& processName);

Q_DECLARE_METATYPE(DockerContainer)
Q_DECLARE_METATYPE(DockerBinding)
