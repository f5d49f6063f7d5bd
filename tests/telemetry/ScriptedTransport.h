#pragma once

#include "telemetry/AnalyticsTransport.h"

#include <QElapsedTimer>

#include <qcorotimer.h>

#include <nlohmann/json.hpp>

#include <deque>
#include <vector>

namespace quorvel::test {

// A transport that records each send and answers from a script: the queued outcomes first, then
// `answer`. While `holding` is set, sends wait until it is cleared.
class ScriptedTransport : public AnalyticsTransport {
public:
    struct Sent {
        QByteArray body;
        QUrl url;
        qint64 atMs = 0; // on a monotonic clock started with the transport
        nlohmann::json json() const { return nlohmann::json::parse(body.toStdString()); }
    };

    std::vector<Sent> sent;
    std::deque<AnalyticsDeliveryOutcome> script;
    AnalyticsDeliveryOutcome answer = AnalyticsDeliveryOutcome::delivered;
    bool holding = false;
    int finished = 0;

    ScriptedTransport() { m_clock.start(); }

    QCoro::Task<AnalyticsDeliveryOutcome> send(QByteArray body, QUrl url) override
    {
        sent.push_back({body, url, m_clock.elapsed()});
        while (holding) {
            auto nap = QCoro::sleepFor(std::chrono::milliseconds(2));
            co_await nap;
        }
        AnalyticsDeliveryOutcome outcome = answer;
        if (!script.empty()) {
            outcome = script.front();
            script.pop_front();
        }
        ++finished;
        co_return outcome;
    }

private:
    QElapsedTimer m_clock;
};

} // namespace quorvel::test
