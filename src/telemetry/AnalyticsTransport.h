#pragma once

#include <QByteArray>
#include <QUrl>

#include <QCoroTask>

namespace quorvel {

// How one send went, as the caller acts on it.
enum class AnalyticsDeliveryOutcome {
    delivered, // status 200 to 299
    rejected, // status 400 to 499, or a destination that is not HTTPS: sending again is pointless
    retryable, // nothing conclusive: no response, a transport error, any other status
};

// The one sender of telemetry: posts a JSON body and says how that went. Keeps nothing, retries
// nothing, never fails with an error; resumes on the caller's thread.
class AnalyticsTransport {
public:
    virtual ~AnalyticsTransport() = default;
    virtual QCoro::Task<AnalyticsDeliveryOutcome> send(QByteArray body, QUrl url) = 0;
};

// The outcome of an HTTP status; ranges compared unsigned, so odd numbers are retryable.
AnalyticsDeliveryOutcome deliveryOutcome(qint64 status);

} // namespace quorvel
