#pragma once

#include "telemetry/AnalyticsTransport.h"
#include "telemetry/EphemeralNetworkSession.h"

#include <chrono>

namespace quorvel {

// The program's sender: HTTPS POSTs with "Content-Type" "application/json" through an
// ephemeral session whose requests fail after `timeout` without data and 2 × `timeout` in all.
class NetworkAnalyticsTransport : public AnalyticsTransport {
public:
    static constexpr std::chrono::milliseconds standardTimeout{5000};

    // `trustedCertificatesFile`: see EphemeralNetworkSession::Options.
    explicit NetworkAnalyticsTransport(std::chrono::milliseconds timeout = standardTimeout,
                                       QString trustedCertificatesFile = {});

    std::chrono::milliseconds timeout() const { return m_timeout; }
    const EphemeralNetworkSession& session() const { return m_session; }

    QCoro::Task<AnalyticsDeliveryOutcome> send(QByteArray body, QUrl url) override;

private:
    std::chrono::milliseconds m_timeout;
    EphemeralNetworkSession m_session;
};

} // namespace quorvel
