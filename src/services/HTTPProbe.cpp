#include "HTTPProbe.h"

#include "TcpConnection.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QUrl>

using namespace std::chrono_literals;

namespace HTTPProbe {
namespace {
constexpr auto idleTimeout = 300ms;
constexpr auto overallTimeout = 500ms;
// Headers larger than this are not what a development server sends for HEAD /.
constexpr qsizetype answerLimit = 64 * 1024;
constexpr qsizetype statusLineLimit = 256;
} // namespace

std::optional<bool> readAnswer(const QByteArray& received) {
    // Every limit is on a position in the answer, never on how much of it has arrived: the verdict must
    // not depend on how TCP cut it into pieces. Lines end with CR LF, or with LF alone on a few servers.
    static const QRegularExpression statusLine(QStringLiteral("^HTTP/\\d(\\.\\d)? \\d{3}( |$)"));
    const qsizetype newline = received.indexOf('\n');
    QByteArray firstLine = newline < 0 ? received : received.left(newline);
    if (firstLine.endsWith('\r')) firstLine.chop(1);
    // A prefix of a status line may still become one; anything else is not HTTP.
    static const QByteArray prefix("HTTP/");
    if (!firstLine.startsWith(prefix.left(std::min(prefix.size(), firstLine.size())))) return false;
    if (firstLine.size() > statusLineLimit) return false;
    if (newline < 0) return std::nullopt;
    if (!statusLine.match(QString::fromLatin1(firstLine)).hasMatch()) return false;
    // The headers end at the first empty line.
    qsizetype end = -1;
    for (const char* blank : {"\n\n", "\n\r\n"})
        if (const qsizetype at = received.indexOf(blank, newline); at >= 0 && (end < 0 || at < end)) end = at;
    if (end >= 0) return end <= answerLimit;
    // No empty line can start within the limit any more once its longest form would have arrived.
    return received.size() >= answerLimit + 3 ? std::optional(false) : std::nullopt;
}

QCoro::Task<bool> isHTTP(QString host, quint16 port) {
    const QUrl url(QStringLiteral("http://") + host + u':' + QString::number(port) + u'/', QUrl::StrictMode);
    // An empty host, or one that forms no address, leaves nothing to ask.
    if (host.isEmpty() || !url.isValid()) co_return false;

    // The connection lives exactly as long as the probe: whatever the outcome, it is closed when the
    // probe ends, so no half-open or unanswered connection piles up over a long run. No proxy from the
    // environment is asked: it would answer for the port.
    TcpConnection connection;
    QElapsedTimer clock;
    clock.start();
    auto wait = [&] {
        const auto left = overallTimeout - std::chrono::milliseconds(clock.elapsed());
        return std::max(0ms, std::min<std::chrono::milliseconds>(idleTimeout, left));
    };
    if (!co_await connection.connect(url.host(), port, wait())) co_return false;
    if (!connection.send("HEAD / HTTP/1.1\r\nHost: " + url.authority().toUtf8() +
                         "\r\nConnection: close\r\nAccept: */*\r\n\r\n"))
        co_return false;
    QByteArray received;
    for (;;) {
        const auto timeout = wait();
        if (timeout <= 0ms) co_return false;
        const std::optional<QByteArray> more = co_await connection.receive(timeout);
        // Nothing more will come once the peer has hung up, or its time is up.
        if (!more || more->isEmpty()) co_return false;
        received += *more;
        if (const auto verdict = readAnswer(received)) co_return *verdict;
    }
}

} // namespace HTTPProbe
