#include "telemetry/EphemeralNetworkSession.h"

#include <QNetworkAccessManager>
#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

namespace quorvel {
namespace {

// Keeps no cookie and offers none.
class NoCookieJar : public QNetworkCookieJar {
public:
    using QNetworkCookieJar::QNetworkCookieJar;
    QList<QNetworkCookie> cookiesForUrl(const QUrl&) const override { return {}; }
    bool setCookiesFromUrl(const QList<QNetworkCookie>&, const QUrl&) override { return false; }
};

} // namespace

void ReplyDeleter::operator()(QNetworkReply* reply) const
{
    if (!reply)
        return;
    // Its handlers may point into the frame that owned it.
    QObject::disconnect(reply, nullptr, nullptr, nullptr);
    if (reply->isRunning())
        reply->abort();
    reply->deleteLater();
}

EphemeralNetworkSession::EphemeralNetworkSession(Options options) : m_options(std::move(options))
{
    m_manager = std::make_shared<QNetworkAccessManager>();
    m_manager->setCookieJar(new NoCookieJar(m_manager.get()));
    m_manager->setStrictTransportSecurityEnabled(false);
    m_manager->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    // No cache is installed: QNetworkAccessManager has none unless one is set.
}

QNetworkRequest EphemeralNetworkSession::request(const QUrl& url) const
{
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::AuthenticationReuseAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setTransferTimeout(static_cast<int>(m_options.idleTimeout.count()));
    if (m_options.sslConfiguration)
        request.setSslConfiguration(*m_options.sslConfiguration);
    return request;
}

QNetworkReply* EphemeralNetworkSession::post(const QUrl& url, const QByteArray& body,
                                             const QByteArray& contentType) const
{
    QNetworkRequest posted = request(url);
    posted.setHeader(QNetworkRequest::ContentTypeHeader, contentType);
    return started(m_manager->post(posted, body));
}

QNetworkReply* EphemeralNetworkSession::get(const QUrl& url) const
{
    return started(m_manager->get(request(url)));
}

QNetworkReply* EphemeralNetworkSession::started(QNetworkReply* reply) const
{
    if (m_options.totalTimeout) {
        // The reply is the timer's context: a finished, deleted reply takes its timer along.
        QTimer::singleShot(*m_options.totalTimeout, reply, [reply] {
            if (reply->isRunning())
                reply->abort();
        });
    }
    return reply;
}

} // namespace quorvel
