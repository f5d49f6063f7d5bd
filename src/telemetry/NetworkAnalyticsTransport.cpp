#include "telemetry/NetworkAnalyticsTransport.h"

#include <QNetworkReply>

#include <qcoronetworkreply.h>

namespace quorvel {

AnalyticsDeliveryOutcome deliveryOutcome(qint64 status)
{
    if (static_cast<quint64>(status - 200) < 100)
        return AnalyticsDeliveryOutcome::delivered;
    if (static_cast<quint64>(status - 400) < 100)
        return AnalyticsDeliveryOutcome::rejected;
    return AnalyticsDeliveryOutcome::retryable;
}

NetworkAnalyticsTransport::NetworkAnalyticsTransport(std::chrono::milliseconds timeout,
                                                     std::optional<QSslConfiguration> sslConfiguration)
    : m_timeout(timeout),
      m_session({.idleTimeout = timeout, .totalTimeout = 2 * timeout, .sslConfiguration = std::move(sslConfiguration)})
{
}

QCoro::Task<AnalyticsDeliveryOutcome> NetworkAnalyticsTransport::send(QByteArray body, QUrl url)
{
    if (url.scheme().toLower() != u"https")
        co_return AnalyticsDeliveryOutcome::rejected;
    // The session is copied into the frame: this sender may be gone when the reply comes.
    const EphemeralNetworkSession session = m_session;
    ReplyHandle reply(session.post(url, body, "application/json"));
    // The answer's body is read and thrown away as it comes.
    QObject::connect(reply.get(), &QIODevice::readyRead, reply.get(), [raw = reply.get()] { raw->readAll(); });
    auto finished = qCoro(reply.get()).waitForFinished();
    co_await finished;

    // Failures below the HTTP layer (connection, TLS, time-out, abort, proxy) are inconclusive,
    // even when a status line had already arrived.
    const int error = reply->error();
    if (error > QNetworkReply::NoError && error < QNetworkReply::ContentAccessDenied)
        co_return AnalyticsDeliveryOutcome::retryable;
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid())
        co_return AnalyticsDeliveryOutcome::retryable;
    co_return deliveryOutcome(status.toLongLong());
}

} // namespace quorvel
