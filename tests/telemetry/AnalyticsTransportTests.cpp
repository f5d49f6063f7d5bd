// The telemetry sender against a real HTTPS server on the loopback interface.

#include "LoopbackHTTPSServer.h"

#include "telemetry/NetworkAnalyticsTransport.h"

#include "RunEventsUntil.h"
#include "TestSupport.h"

#include <QElapsedTimer>
#include <QTcpServer>

#include <gtest/gtest.h>

namespace quorvel {
namespace {

using namespace test;
using Outcome = AnalyticsDeliveryOutcome;
using namespace std::chrono_literals;

// Checks how delivery outcomes are chosen, first from bare status numbers, then by sending real
// requests over TLS to a loopback server. The suite's tests share one server object, created
// before the first of them and deleted after the last, while each test gets its own transport that
// trusts the server's certificate. A test sends a body, waits for the outcome, then reads the
// server's request log to see what really arrived. Failures below HTTP are covered too: a network
// module that cannot load, a time-out, an unknown certificate and a closed port.
TEST(DeliveryOutcomeTest, statusRangesAreComparedUnsigned)
{
    // Rows sit on both sides of each boundary: 199 and 200, 299 and 300, 399 and 400, 499 and 500.
    // 408 and 429 get no special treatment and are rejected like their neighbours. A negative or
    // huge number falls in no range and so ends as retryable, as 0 does.
    const std::pair<qint64, Outcome> rows[]{
        {200, Outcome::delivered}, {204, Outcome::delivered}, {299, Outcome::delivered}, {199, Outcome::retryable},
        {100, Outcome::retryable}, {300, Outcome::retryable}, {399, Outcome::retryable}, {400, Outcome::rejected},
        {408, Outcome::rejected},  {429, Outcome::rejected},  {499, Outcome::rejected},  {500, Outcome::retryable},
        {503, Outcome::retryable}, {600, Outcome::retryable}, {0, Outcome::retryable},   {-200, Outcome::retryable},
        {std::numeric_limits<qint64>::max(), Outcome::retryable},
    };
    for (const auto& [status, outcome] : rows)
        EXPECT_EQ(deliveryOutcome(status), outcome) << status;
}

// The network library is a module loaded at the first request; without it nothing may hang.
TEST(EphemeralNetworkSessionTest, withoutItsModuleEveryRequestFailsBelowHttpAndSaysWhy)
{
    const EphemeralNetworkSession session({.moduleFileName = QStringLiteral("libquorvel_no_such_module.so")});
    // Both requests use the same session, first a GET and then a POST, so the second one shows
    // that a load that has already failed is reported again instead of leaving the request
    // pending.
    for (int request = 0; request < 2; ++request) {
        SCOPED_TRACE(request);
        const ExchangeHandle exchange = request == 0 ? session.get(QUrl(QStringLiteral("https://127.0.0.1:1/feed")))
                                                     : session.post(QUrl(QStringLiteral("https://127.0.0.1:1/event")),
                                                                    "{}", "application/json");
        bool finished = false;
        // The connection is made only after the call has returned, so a signal emitted inside that
        // call would be missed and the wait below would run out.
        QObject::connect(exchange.get(), &NetworkExchange::finished, [&finished] { finished = true; });
        EXPECT_FALSE(exchange->isFinished()); // never from inside the call that started it
        ASSERT_TRUE(runEventsUntil([&] { return finished; }));
        EXPECT_TRUE(exchange->isFinished());
        EXPECT_TRUE(exchange->failedBelowHttp());
        // Without an HTTP answer the status is absent, not 0.
        EXPECT_EQ(exchange->status(), std::nullopt);
        EXPECT_TRUE(exchange->errorString().startsWith(QStringLiteral("The network module could not be loaded: ")));
        EXPECT_TRUE(exchange->errorString().contains(QStringLiteral("libquorvel_no_such_module.so")));
    }
}

// One server for the suite; each test starts with an empty request log.
class AnalyticsTransportTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { shared = new LoopbackHTTPSServer; }
    // The pointer is already null when the server's destructor runs.
    static void TearDownTestSuite() { delete std::exchange(shared, nullptr); }
    void SetUp() override { server.clearRequests(); }

    static inline LoopbackHTTPSServer* shared = nullptr;
    // Must stay declared before the transport, whose initializer asks the server for its
    // certificate file. The dereference relies on SetUpTestSuite having run, which GoogleTest does
    // before it constructs the first fixture.
    LoopbackHTTPSServer& server = *shared;
    NetworkAnalyticsTransport transport{NetworkAnalyticsTransport::standardTimeout,
                                        server.trustedCertificatesFile()};

    Outcome send(const QByteArray& body, const QUrl& url) { return await(transport.send(body, url)); }
};

TEST_F(AnalyticsTransportTest, statusesOfARealServer)
{
    ASSERT_TRUE(server.isRunning());
    const std::pair<int, Outcome> rows[]{
        {200, Outcome::delivered}, {204, Outcome::delivered}, {300, Outcome::retryable}, {400, Outcome::rejected},
        {401, Outcome::rejected},  {404, Outcome::rejected},  {413, Outcome::rejected},  {429, Outcome::rejected},
        {499, Outcome::rejected},  {500, Outcome::retryable}, {503, Outcome::retryable}, {599, Outcome::retryable},
    };
    for (const auto& [status, outcome] : rows) {
        SCOPED_TRACE(status);
        // The wanted status travels in the path, so status 503 is requested as /status/503/event.
        EXPECT_EQ(send("{}", server.url("/status/" + QString::number(status) + "/event")), outcome);
    }
    // One logged request per row: a retryable outcome is only reported, and the transport does not
    // repeat the request itself.
    EXPECT_EQ(server.requests().size(), static_cast<qsizetype>(std::size(rows)));
}

TEST_F(AnalyticsTransportTest, theRequestIsAPostOfTheBodyAsJSONWithoutCookies)
{
    ASSERT_TRUE(server.isRunning());
    const QByteArray body = R"({"a":"b/c","n":1,"é":"\u00e9"})";
    EXPECT_EQ(send(body, server.url("/status/200/event")), Outcome::delivered);
    // The server's answer had a body; it is not looked at.
    EXPECT_EQ(send(body, server.url("/status/201/event")), Outcome::delivered);
    const QList<RecordedRequest> requests = server.requests();
    // Stops the test here if a request is missing, since the lines below index the list.
    ASSERT_EQ(requests.size(), 2);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].path, "/status/200/event");
    EXPECT_EQ(requests[0].headers.value("content-type"), "application/json");
    EXPECT_EQ(requests[0].body, body);
    EXPECT_FALSE(requests[0].headers.contains("cookie"));
    EXPECT_FALSE(requests[0].headers.contains("authorization"));
}

TEST_F(AnalyticsTransportTest, onlyHttpsIsSentAndAnUpperCaseSchemeCounts)
{
    ASSERT_TRUE(server.isRunning());
    QUrl plain = server.url("/status/200/event");
    plain.setScheme("http");
    // Rejected and not retryable: sending the same address again could not succeed.
    EXPECT_EQ(send("{}", plain), Outcome::rejected);
    EXPECT_EQ(send("{}", QUrl("/status/200/event")), Outcome::rejected); // no scheme at all
    EXPECT_TRUE(server.requests().isEmpty()); // nothing was sent

    const QUrl upper("HTTPS://127.0.0.1:" + QString::number(server.port()) + "/status/200/event");
    EXPECT_EQ(send("{}", upper), Outcome::delivered);
    // The log was not cleared in between, so a count of one also confirms that the two refused
    // sends left nothing behind.
    EXPECT_EQ(server.requests().size(), 1);
}

TEST_F(AnalyticsTransportTest, aRedirectIsNotFollowed)
{
    ASSERT_TRUE(server.isRunning());
    EXPECT_EQ(send("{}", server.url("/redirect/event")), Outcome::retryable);
    const QList<RecordedRequest> requests = server.requests();
    ASSERT_EQ(requests.size(), 1); // nothing went to the plain-HTTP address it named
    EXPECT_EQ(requests[0].path, "/redirect/event");
}

TEST_F(AnalyticsTransportTest, aSilentServerTimesOutAsRetryable)
{
    ASSERT_TRUE(server.isRunning());
    // A transport of its own with a short limit, so that the test need not wait for the fixture's
    // standard time-out.
    NetworkAnalyticsTransport quick(300ms, server.trustedCertificatesFile());
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(await(quick.send("{}", server.url("/silent/event"))), Outcome::retryable);
    EXPECT_GE(clock.elapsed(), 250); // the time-out's own length, less the coarse timer's slack
    // Only a hang: the server stays silent for a minute, and then closes without an answer.
    EXPECT_LT(clock.elapsed(), hangDeadlineMs());
    EXPECT_EQ(quick.timeout(), 300ms);
}

TEST_F(AnalyticsTransportTest, anUntrustedCertificateIsNeverAccepted)
{
    ASSERT_TRUE(server.isRunning());
    NetworkAnalyticsTransport systemTrust; // the system's authorities do not know the test's certificate
    EXPECT_EQ(await(systemTrust.send("{}", server.url("/status/200/event"))), Outcome::retryable);
    // The handshake fails before any HTTP is exchanged, so the server has no request to log.
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST(AnalyticsTransportClosedPortTest, aClosedPortIsRetryable)
{
    // A port that was free a moment ago.
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    // The port has to be read before close(), because a server that is not listening reports port
    // 0.
    const quint16 port = probe.serverPort();
    probe.close();
    NetworkAnalyticsTransport transport;
    EXPECT_EQ(await(transport.send("{}", QUrl("https://127.0.0.1:" + QString::number(port) + "/event"))),
              Outcome::retryable);
    // 5000 ms is the limit of a transport constructed without arguments.
    EXPECT_EQ(transport.timeout(), 5000ms);
}

} // namespace
} // namespace quorvel
