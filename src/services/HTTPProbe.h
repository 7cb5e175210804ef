#pragma once

#include <QCoroTask>
#include <QString>

class QNetworkAccessManager;

// Asks a port whether it speaks HTTP: one HEAD request for "/", redirects never followed, at most 0.3 s
// without data and 0.5 s in all. Any HTTP status is a hit; everything else is a miss.
namespace HTTPProbe {

QCoro::Task<bool> isHTTP(QString host, quint16 port);

// The one client all probes share, made on first use on the thread that first probes.
QNetworkAccessManager& client();

} // namespace HTTPProbe
