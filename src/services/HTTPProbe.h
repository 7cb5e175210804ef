#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QString>
#include <optional>

// Asks a port whether it speaks HTTP: one HEAD request for "/", redirects never followed, at most 0.3 s
// without data and 0.5 s in all. Any HTTP status is a hit; everything else is a miss.
namespace HTTPProbe {

QCoro::Task<bool> isHTTP(QString host, quint16 port);

// What the bytes received so far say: an HTTP response (a status line "HTTP/x.y NNN …" and the end of
// its headers), not HTTP, or nothing yet.
std::optional<bool> readAnswer(const QByteArray& received);

} // namespace HTTPProbe
