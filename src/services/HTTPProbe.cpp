#include "HTTPProbe.h"

#include <QCoreApplication>
#include <QCoroNetworkReply>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QTimer>
#include <memory>

namespace HTTPProbe {
namespace {
constexpr int idleTimeoutMs = 300;
constexpr int overallTimeoutMs = 500;

struct ReplyDeleter {
    void operator()(QNetworkReply* reply) const { reply->deleteLater(); }
};
} // namespace

QNetworkAccessManager& client() {
    static QNetworkAccessManager* manager = [] {
        auto* m = new QNetworkAccessManager(QCoreApplication::instance());
        // Probes go straight to the local port; a proxy from the environment would answer for it.
        m->setProxy(QNetworkProxy::NoProxy);
        m->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
        return m;
    }();
    return *manager;
}

QCoro::Task<bool> isHTTP(QString host, quint16 port) {
    const QUrl url(QStringLiteral("http://") + host + u':' + QString::number(port) + u'/', QUrl::StrictMode);
    if (!url.isValid()) co_return false;

    QNetworkRequest request(url);
    request.setTransferTimeout(idleTimeoutMs);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    // One question per connection: nothing is kept open for a port that is asked again only if it missed.
    request.setRawHeader("Connection", "close");

    std::unique_ptr<QNetworkReply, ReplyDeleter> reply(client().head(request));
    QTimer::singleShot(overallTimeoutMs, reply.get(), &QNetworkReply::abort);
    co_await qCoro(reply.get()).waitForFinished();

    // A redirect is a hit too: it completes the request because redirects are never followed.
    co_return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid();
}

} // namespace HTTPProbe
