#pragma once

#include <QFlags>
#include <QHashFunctions>
#include <QList>
#include <QMetaType>
#include <QString>

enum class IPVersion { v4 = 0x1, v6 = 0x2 };
Q_DECLARE_FLAGS(IPVersions, IPVersion)
Q_DECLARE_OPERATORS_FOR_FLAGS(IPVersions)

// One process listening on one TCP port.
struct ListeningPort {
    qint32 pid = 0;
    QString processName;
    QString user;
    quint16 port = 0;
    QString bindAddress; // "*" for every address, else the numeric address without brackets
    IPVersions ipVersions;

    // The key under which services, probe results, notifications and the selection are filed.
    QString id() const { return QString::number(pid) + u':' + QString::number(port); }

    bool operator==(const ListeningPort&) const = default;
};

size_t qHash(const ListeningPort& port, size_t seed = 0);

// Orders by port, then PID, the order every list of ports is kept in.
bool portOrder(const ListeningPort& a, const ListeningPort& b);
void sortPorts(QList<ListeningPort>& ports);

// The scan's only error: lsof did not give a usable answer.
struct ScanError {
    QString message;
    QString description() const { return QStringLiteral("lsof failed: ") + message; }
    bool operator==(const ScanError&) const = default;
};

Q_DECLARE_METATYPE(ListeningPort)
