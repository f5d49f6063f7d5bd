#include "telemetry/NetworkAnalyticsTransport.h"

#include <QCoroSignal>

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
                                                     QString trustedCertificatesFile)
    : m_timeout(timeout), m_session({.idleTimeout = timeout,
                                     .totalTimeout = 2 * timeout,
                                     .trustedCertificatesFile = std::move(trustedCertificatesFile)})
{
}

QCoro::Task<AnalyticsDeliveryOutcome> NetworkAnalyticsTransport::send(QByteArray body, QUrl url)
{
    if (url.scheme().toLower() != u"https")
        co_return AnalyticsDeliveryOutcome::rejected;
    // The session is copied into the frame: this sender may be gone when the reply comes.
    const EphemeralNetworkSession session = m_session;
    const ExchangeHandle exchange = session.post(url, body, "application/json");
    // The answer's body is read and thrown away as it comes.
    QObject::connect(exchange.get(), &NetworkExchange::readyRead, exchange.get(),
                     [raw = exchange.get()] { raw->readAll(); });
    if (!exchange->isFinished())
        co_await qCoro(exchange.get(), &NetworkExchange::finished);

    // Failures below the HTTP layer (connection, TLS, time-out, abort, proxy) are inconclusive,
    // even when a status line had already arrived.
    if (exchange->failedBelowHttp())
        co_return AnalyticsDeliveryOutcome::retryable;
    const std::optional<int> status = exchange->status();
    if (!status)
        co_return AnalyticsDeliveryOutcome::retryable;
    co_return deliveryOutcome(*status);
}

} // namespace quorvel
