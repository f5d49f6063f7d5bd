/*
 * Gates usage events on consent, posts them, and asks the server to delete them. The stored
 * consent is mirrored in m_isEnabled, which the sending paths check first. An event goes from send
 * to the static coroutine deliverEvent, which holds one of the limited request slots until it
 * ends. A deletion takes its own path through deliverDeletion, uses no slot and reports through
 * the deletion status. Both coroutines can outlive the controller, so they own what they need and
 * check for it before touching it.
 */
#include "telemetry/AnalyticsController.h"

#include "platform/Observed.h"
#include "telemetry/AnalyticsPayload.h"

#include <QPointer>

#include <qcorotimer.h>

namespace quorvel {
namespace {

constexpr int maxRequestsInFlight = 4;

} // namespace

// m_isEnabled is read from m_store, not from parts, so m_store must stay declared before it.
// Consent given in an earlier run thus holds from the start.
AnalyticsController::AnalyticsController(Parts parts, QObject* parent)
    : QObject(parent), m_store(parts.store), m_configuration(std::move(parts.configuration)),
      m_transport(std::move(parts.transport)), m_appInfo(std::move(parts.appInfo)),
      m_now(parts.now ? std::move(parts.now) : [] { return QDateTime::currentDateTimeUtc(); }),
      m_retryDelay(parts.retryDelay), m_isEnabled(m_store.isEnabled())
{
}

std::shared_ptr<AnalyticsController> AnalyticsController::make(UserDefaults& defaults,
                                                               const ApplicationBundle& bundle,
                                                               std::shared_ptr<AnalyticsTransport> transport,
                                                               const OperatingSystemVersion& system)
{
    AnalyticsSettingsStore store(defaults);
    // An ID left from an earlier consent does not survive a launch while analytics is off.
    if (!store.isEnabled())
        store.removeInstallationID();
    // The clock and the retry delay keep their defaults. A missing endpoint or bad version data
    // does not fail here; it makes the controller unavailable.
    return std::make_shared<AnalyticsController>(Parts{
        .store = store,
        .configuration = AnalyticsConfiguration::fromBundle(bundle),
        .transport = std::move(transport),
        .appInfo = AnalyticsAppInfo::current(bundle, system),
    });
}

// The three parts are not reassigned after construction, so the answer stays the same for the
// controller's life.
bool AnalyticsController::isAvailable() const
{
    return m_configuration && m_transport && m_appInfo;
}

void AnalyticsController::setEnabled(bool on)
{
    if (on) {
        // Turning on twice must not send a second session event or clear the reported tools.
        if (!isAvailable() || m_isEnabled)
            return;
        // The store and m_isEnabled must both be on before send, which checks the flag and takes
        // the ID from the store.
        m_store.enable();
        setIsEnabled(true);
        setDeletionStatus(std::nullopt);
        setToolsReportedThisSession({});
        send(std::nullopt);
        return;
    }
    // Turning off asks for no deletion and leaves sends under way alone; their retries are skipped.
    m_store.disable();
    setIsEnabled(false);
}

void AnalyticsController::send(std::optional<AnalyticsTool> tool)
{
    // Both tests are needed: consent stored by an earlier run can be on while this bundle has no
    // endpoint.
    if (!m_isEnabled || !isAvailable())
        return;
    const std::optional<QString> installationID = m_store.installationIDForSending();
    // An event over the limit is dropped, not queued: with four unfinished, the fifth is lost.
    if (!installationID || m_requestsInFlight >= maxRequestsInFlight)
        return;
    const AnalyticsPayload payload{
        .schemaVersion = 1,
        .event = tool ? AnalyticsPayload::toolUsed : AnalyticsPayload::sessionStarted,
        .installationID = *installationID,
        .appVersion = m_appInfo->appVersion,
        .appBuild = m_appInfo->appBuild,
        .osMajor = m_appInfo->osMajor,
        .osMinor = m_appInfo->osMinor,
        .tool = tool,
        // Whole seconds, the fraction dropped toward zero.
        .timestamp = m_now().toSecsSinceEpoch(),
    };
    const std::optional<QByteArray> body = payload.encoded();
    if (!body)
        return;
    // Counted before the coroutine starts, since it runs at once up to its first suspension and
    // lowers the count when it ends.
    setRequestsInFlight(m_requestsInFlight + 1);
    deliverEvent(this, m_transport, m_configuration->eventURL, *body, *installationID, m_retryDelay);
}

// Takes its arguments by value because they must live in the coroutine's frame across each wait;
// references to the caller's locals would dangle. The slot stays taken during the pause and the
// retry too, so a failing event can hold it for longer than the retry delay.
QCoro::Task<void> AnalyticsController::deliverEvent(QPointer<AnalyticsController> controller,
                                                    std::shared_ptr<AnalyticsTransport> transport, QUrl url,
                                                    QByteArray body, QString installationID,
                                                    std::chrono::milliseconds retryDelay)
{
    auto sending = transport->send(body, url);
    const AnalyticsDeliveryOutcome outcome = co_await sending;
    if (outcome == AnalyticsDeliveryOutcome::retryable) {
        auto pause = QCoro::sleepFor(retryDelay);
        co_await pause;
        // The same body once more, unless analytics was turned off or the ID changed meanwhile.
        if (controller && controller->m_isEnabled && controller->m_store.installationIDForSending() == installationID) {
            auto retrying = transport->send(body, url);
            co_await retrying;
        }
    }
    // The controller may be gone by now; the shared transport has kept the sending itself alive.
    if (controller)
        controller->setRequestsInFlight(controller->m_requestsInFlight - 1);
}

void AnalyticsController::recordToolUse(AnalyticsTool tool)
{
    if (!m_isEnabled || m_toolsReportedThisSession.contains(tool))
        return;
    // Marked before sending: a dropped or failed event is not tried again this run.
    QSet<AnalyticsTool> reported = m_toolsReportedThisSession;
    // A changed copy goes through the setter, so that observers can be told of the change.
    reported.insert(tool);
    setToolsReportedThisSession(std::move(reported));
    send(tool);
}

void AnalyticsController::requestDeletion()
{
    // Read before the store is switched off, as the request must name the ID whose events are to
    // be deleted.
    const std::optional<QString> installationID = m_store.installationIDForSending();
    m_store.disable();
    setIsEnabled(false);

    std::optional<QByteArray> body;
    if (installationID && m_configuration && m_transport)
        body = AnalyticsDeletionPayload{.schemaVersion = 1, .installationID = *installationID}.encoded();
    // No ID, endpoint, transport or encoded body means there is nothing to send, so the status is
    // cleared rather than set to failed.
    if (!body) {
        setDeletionStatus(std::nullopt);
        return;
    }
    setDeletionStatus(DeletionStatus::sending);
    deliverDeletion(this, m_transport, m_configuration->deletionURL, *body, m_retryDelay);
}

// Unlike an event, the retry does not depend on consent or on the controller: analytics is already
// off when the request starts, and the deletion should still go out.
QCoro::Task<void> AnalyticsController::deliverDeletion(QPointer<AnalyticsController> controller,
                                                       std::shared_ptr<AnalyticsTransport> transport, QUrl url,
                                                       QByteArray body, std::chrono::milliseconds retryDelay)
{
    auto sending = transport->send(body, url);
    AnalyticsDeliveryOutcome outcome = co_await sending;
    if (outcome == AnalyticsDeliveryOutcome::retryable) {
        auto pause = QCoro::sleepFor(retryDelay);
        co_await pause;
        auto retrying = transport->send(body, url);
        outcome = co_await retrying;
    }
    if (controller) {
        // A second retryable outcome counts as failed, as there is no third attempt.
        controller->setDeletionStatus(outcome == AnalyticsDeliveryOutcome::delivered ? DeletionStatus::deleted
                                                                                      : DeletionStatus::failed);
    }
}

void AnalyticsController::resetInstallationID()
{
    if (!m_isEnabled)
        return;
    // An event waiting for its retry compares its own ID with the store's, so one sent under the
    // old ID is not repeated after the change.
    m_store.resetInstallationID();
    setToolsReportedThisSession({});
}

// After construction the observable state is written only through this setter and the three below,
// each pairing its field with its change signal.
void AnalyticsController::setIsEnabled(bool value)
{
    setObserved(this, m_isEnabled, value, &AnalyticsController::isEnabledChanged);
}

void AnalyticsController::setDeletionStatus(std::optional<DeletionStatus> value)
{
    setObserved(this, m_deletionStatus, value, &AnalyticsController::deletionStatusChanged);
}

void AnalyticsController::setToolsReportedThisSession(QSet<AnalyticsTool> value)
{
    setObserved(this, m_toolsReportedThisSession, std::move(value),
                &AnalyticsController::toolsReportedThisSessionChanged);
}

void AnalyticsController::setRequestsInFlight(int value)
{
    setObserved(this, m_requestsInFlight, value, &AnalyticsController::requestsInFlightChanged);
}

} // namespace quorvel

#include "moc_AnalyticsController.cpp"
