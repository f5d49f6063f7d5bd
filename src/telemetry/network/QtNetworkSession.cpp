// The network side of telemetry's HTTP session, in a module loaded at the first request: linked
// into the program, Qt Network brought Kerberos, libproxy and their kin into every launch.
#include "telemetry/EphemeralNetworkSession.h"

#include <QNetworkAccessManager>
#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTimer>

namespace quorvel {
namespace {

// Keeps no cookie and offers none.
class NoCookieJar : public QNetworkCookieJar {
public:
    using QNetworkCookieJar::QNetworkCookieJar;
    // Nothing is sent from the jar, and the override below refuses whatever a server sets.
    QList<QNetworkCookie> cookiesForUrl(const QUrl&) const override { return {}; }
    bool setCookiesFromUrl(const QList<QNetworkCookie>&, const QUrl&) override { return false; }
};

// Wraps one reply and records its outcome when it finishes, so that the status and the kind of
// failure can be read afterwards.
class ReplyExchange : public NetworkExchange {
public:
    ReplyExchange(QNetworkReply* reply, std::optional<std::chrono::milliseconds> totalTimeout) : m_reply(reply)
    {
        // Takes the reply over from the manager, so that deleting the exchange deletes the reply
        // with it.
        reply->setParent(this);
        connect(reply, &QIODevice::readyRead, this, &NetworkExchange::readyRead);
        connect(reply, &QNetworkReply::finished, this, [this] {
            m_finished = true;
            const QNetworkReply::NetworkError error = m_reply->error();
            // Qt numbers connection and proxy errors below ContentAccessDenied and HTTP content
            // errors from there on. A refused connection gives true; a 404 gives false and a
            // status of 404. An aborted reply counts as below HTTP too.
            m_failedBelowHttp = error > QNetworkReply::NoError && error < QNetworkReply::ContentAccessDenied;
            const QVariant status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
            if (status.isValid())
                m_status = status.toInt();
            // Emitted last, so that listeners find all the results in place.
            emit finished();
        });
        if (totalTimeout) {
            // Limits the whole exchange, however steadily data arrives. With this object as
            // context, the timer does nothing once the exchange is deleted.
            QTimer::singleShot(*totalTimeout, this, [this] {
                if (!m_finished)
                    m_reply->abort();
            });
        }
    }

    bool isFinished() const override { return m_finished; }
    QByteArray readAll() override { return m_reply->readAll(); }
    // Does nothing after the end, so a recorded outcome stays as it is. Aborting a running reply
    // makes it emit finished(), which runs the handler above.
    void abort() override
    {
        if (!m_finished)
            m_reply->abort();
    }
    bool failedBelowHttp() const override { return m_failedBelowHttp; }
    std::optional<int> status() const override { return m_status; }
    QString errorString() const override { return m_reply->errorString(); }

private:
    QNetworkReply* m_reply;
    bool m_finished = false;
    bool m_failedBelowHttp = false;
    std::optional<int> m_status;
};

class QtNetworkSession : public NetworkSessionBackend {
public:
    explicit QtNetworkSession(const EphemeralNetworkSession::Options& options)
        : m_idleTimeout(options.idleTimeout), m_totalTimeout(options.totalTimeout)
    {
        // The manager takes ownership of the jar.
        m_manager.setCookieJar(new NoCookieJar(&m_manager));
        m_manager.setStrictTransportSecurityEnabled(false);
        m_manager.setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
        // No cache is installed: QNetworkAccessManager has none unless one is set.
        if (!options.trustedCertificatesFile.isEmpty()) {
            QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
            // Replaces the default list of authorities instead of adding to it, for this session's
            // requests only.
            configuration.setCaCertificates(QSslCertificate::fromPath(options.trustedCertificatesFile));
            m_sslConfiguration = configuration;
        }
    }

    // The exchange gets no parent, so whoever receives it has to delete it.
    NetworkExchange* post(const QUrl& url, const QByteArray& body, const QByteArray& contentType) override
    {
        QNetworkRequest posted = request(url);
        posted.setHeader(QNetworkRequest::ContentTypeHeader, contentType);
        return new ReplyExchange(m_manager.post(posted, body), m_totalTimeout);
    }

    NetworkExchange* get(const QUrl& url) override
    {
        return new ReplyExchange(m_manager.get(request(url)), m_totalTimeout);
    }

private:
    // Both kinds of request go through here, so they share the same rules: no cache, no stored
    // cookies or credentials, and no redirect followed. A redirect comes back as an ordinary reply
    // with its 3xx status.
    QNetworkRequest request(const QUrl& url) const
    {
        QNetworkRequest request(url);
        request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
        request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
        request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
        request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
        request.setAttribute(QNetworkRequest::AuthenticationReuseAttribute, QNetworkRequest::Manual);
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
        // Restarts whenever data moves, unlike the total timeout, so a slow but steady transfer
        // can outlast it.
        request.setTransferTimeout(static_cast<int>(m_idleTimeout.count()));
        if (m_sslConfiguration)
            request.setSslConfiguration(*m_sslConfiguration);
        return request;
    }

    QNetworkAccessManager m_manager;
    std::chrono::milliseconds m_idleTimeout;
    std::optional<std::chrono::milliseconds> m_totalTimeout;
    std::optional<QSslConfiguration> m_sslConfiguration;
};

} // namespace
} // namespace quorvel

// C linkage keeps the symbol's name unmangled, so it can be looked up by name in the loaded
// module. The options are read only during the call; the caller owns the returned backend.
extern "C" Q_DECL_EXPORT quorvel::NetworkSessionBackend*
quorvelMakeNetworkSessionBackend(const quorvel::EphemeralNetworkSession::Options& options)
{
    return new quorvel::QtNetworkSession(options);
}
