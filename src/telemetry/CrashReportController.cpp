/*
 * Takes crash diagnostics through consent, delivery and bookkeeping until each is marked handled.
 * evaluatePreviousSession() should run before ingest(): it opens the session in the store, which
 * lets a later diagnostic be tied to the previous run, and it takes up reports left on disk. New
 * and left-over reports both go through handlePending(), which sends them, queues them for the
 * prompt or closes them. decide() and setEnabled() feed the user's answers back in. The pending
 * record on disk is the shared truth: prompt counting, retries and delivery results check that it
 * still exists, so removing it cancels the remaining steps.
 */
#include "telemetry/CrashReportController.h"

#include "platform/Observed.h"

#include <QDir>

#include <qcorotimer.h>

#include <syslog.h>

namespace quorvel {
namespace {

// Longest age of a crash the user is still asked about; it does not apply to crashes dated at or
// after the time of consent.
constexpr qint64 askWindowSeconds = 7 * 86400;
// Counted from the creation of the pending record, not from the crash.
constexpr qint64 pendingLifetimeSeconds = 30 * 86400;
constexpr int maxPrompts = 3;
// Counts failed deliveries, each of which may make two requests.
constexpr int maxAttempts = 3;

} // namespace

void writeCrashReportSystemLog(const QString& line)
{
    ::syslog(LOG_NOTICE, "%s", line.toUtf8().constData());
}

// The enabled flag is read from m_settings, which is declared first and so is already initialised.
// An empty clock is replaced here, so m_now can be called without a check.
CrashReportController::CrashReportController(Parts parts, QObject* parent)
    : QObject(parent), m_settings(parts.settings), m_localStore(std::move(parts.localStore)),
      m_configuration(std::move(parts.configuration)), m_transport(std::move(parts.transport)),
      m_builder(std::move(parts.builder)), m_makeCatalog(std::move(parts.catalog)),
      m_appVersion(std::move(parts.appVersion)),
      m_appBuild(std::move(parts.appBuild)),
      m_now(parts.now ? std::move(parts.now) : [] { return QDateTime::currentDateTimeUtc(); }),
      m_retryDelay(parts.retryDelay), m_log(std::move(parts.log)), m_isEnabled(m_settings.isEnabled())
{
}

std::shared_ptr<CrashReportController> CrashReportController::make(UserDefaults& defaults,
                                                                   const QString& supportDirectory,
                                                                   const ApplicationBundle& bundle,
                                                                   std::shared_ptr<AnalyticsTransport> transport,
                                                                   const OperatingSystemVersion& system)
{
    std::optional<CrashReportBuilder> builder;
    // Without a bundle identifier there is no builder, and the controller stays unavailable. The
    // catalog is left empty here because ingest() fills it in before the first build.
    if (const std::optional<QString> identifier = bundle.bundleIdentifier())
        builder = CrashReportBuilder{.bundleIdentifier = *identifier, .catalog = {}, .fallbackOS = system};
    CrashReportSettingsStore settings(defaults);
    // A left-over time with no stored choice would make ingest() class a new crash as automatic,
    // and handlePending() would then close it without asking.
    if (!settings.isEnabled())
        settings.removeEnabledAt();
    return std::make_shared<CrashReportController>(Parts{
        .settings = settings,
        .localStore = CrashReportLocalStore(QDir(supportDirectory).filePath(QStringLiteral("CrashReports"))),
        .configuration = CrashReportingConfiguration::fromBundle(bundle),
        .transport = std::move(transport),
        .builder = std::move(builder),
        .catalog = [executable = bundle.executablePath()] { return CrashImageCatalog::current(executable); },
        .appVersion = bundle.string(QStringLiteral("CFBundleShortVersionString")).value_or(QString()),
        .appBuild = bundle.string(QStringLiteral("CFBundleVersion")).value_or(QString()),
        .now = {},
        .retryDelay = std::chrono::milliseconds(2000),
        .log = &writeCrashReportSystemLog,
    });
}

bool CrashReportController::isAvailable() const
{
    return m_configuration && m_transport && m_builder && m_localStore;
}

std::optional<QString> CrashReportController::localStoreDirectory() const
{
    if (!m_localStore)
        return std::nullopt;
    return m_localStore->directory();
}

void CrashReportController::setOnDecisionNeeded(std::function<void()> onDecisionNeeded)
{
    // An empty callback just removes the earlier one. Without the disconnect, a second call would
    // leave both connected.
    disconnect(m_onDecisionNeeded);
    if (onDecisionNeeded)
        m_onDecisionNeeded = connect(this, &CrashReportController::decisionNeeded, this, std::move(onDecisionNeeded));
}

void CrashReportController::evaluatePreviousSession()
{
    if (!m_localStore)
        return;
    const QDateTime now = m_now();
    // The session is recorded before the availability check, so the way a run ended is known even
    // where reports cannot be sent.
    setObserved(this, m_sessionStartedAt, std::optional<QDateTime>(now), &CrashReportController::sessionStartedAtChanged);
    setPreviousTermination(m_localStore->startSession(m_appVersion, m_appBuild, now));
    if (m_previousTermination == PreviousTermination::unexpected && m_log)
        m_log(QStringLiteral("The previous session did not end normally; no crash report from the system yet (not treated as a crash)."));
    if (!isAvailable())
        return;
    for (const PendingCrashReport& report : m_localStore->pendingReports())
        handlePending(report);
}

void CrashReportController::ingest(const QList<CrashDiagnosticInput>& inputs)
{
    if (!isAvailable())
        return;
    // The function is moved out before it is called, so the catalog is made once, and not at all
    // for an empty list. It must be in place before build(), which looks up frame names in it.
    if (m_makeCatalog && !inputs.isEmpty())
        m_builder->catalog = std::exchange(m_makeCatalog, {})();
    const QDateTime now = m_now();
    for (const CrashDiagnosticInput& input : inputs) {
        const std::optional<CrashReportPayload> payload = m_builder->build(input);
        if (!payload)
            continue;
        // A valid crash from before this session explains the unexpected end. This comes before
        // the duplicate and consent checks, so it also takes effect for crashes that are not
        // reported.
        if (m_sessionStartedAt && input.date < *m_sessionStartedAt
            && m_previousTermination == PreviousTermination::unexpected)
            setPreviousTermination(PreviousTermination::crashed);
        const QString key = CrashReportLocalStore::reportKey(input.date, payload->signature);
        if (m_localStore->isHandled(key, now) || m_localStore->hasPendingReport(key))
            continue;
        // Marked as handled, not merely skipped, so the crash does not come up again if the user
        // turns reporting on later.
        if (userDeclined()) {
            m_localStore->markHandled(key, now);
            continue;
        }
        PendingCrashReport::Disposition disposition = PendingCrashReport::Disposition::ask;
        const std::optional<QDateTime> enabledAt = m_settings.enabledAt();
        // Consent covers crashes from its moment on; an earlier crash is still asked about, even
        // while reporting is on. One that is eight days old (691,200 s against 604,800 s) is
        // closed, and one of exactly seven days still asks.
        if (enabledAt && input.date >= *enabledAt) {
            disposition = PendingCrashReport::Disposition::automatic;
        } else if (input.date.msecsTo(now) > askWindowSeconds * 1000) {
            m_localStore->markHandled(key, now);
            continue;
        }
        const PendingCrashReport report{
            .key = key,
            .payload = *payload,
            .crashDate = input.date,
            .disposition = disposition,
            .attempts = 0,
            .prompts = 0,
            .createdAt = now,
        };
        // Must be on disk before it is handled: the prompt count, the retry and the delivery
        // result are all ignored for a report without a pending record.
        m_localStore->writePendingReport(report);
        handlePending(report);
    }
}

void CrashReportController::handlePending(const PendingCrashReport& report)
{
    if (!m_localStore)
        return;
    const QDateTime now = m_now();
    if (report.createdAt.msecsTo(now) > pendingLifetimeSeconds * 1000) {
        m_localStore->markHandled(report.key, now);
        return;
    }
    switch (report.disposition) {
    case PendingCrashReport::Disposition::automatic:
        // Consent may have been withdrawn since the report was stored, so it is checked again
        // here.
        if (m_isEnabled)
            send(report);
        else
            m_localStore->markHandled(report.key, now);
        return;
    case PendingCrashReport::Disposition::ask: {
        // True unless the user declined. After three prompts without an answer the report is
        // closed.
        if ((!m_settings.hasStoredChoice() || m_settings.isEnabled()) && report.prompts < maxPrompts) {
            // Keeps a report from being queued twice when the stored reports are evaluated again
            // while its prompt is still open.
            const auto sameKey = [&](const PendingCrashReport& other) { return other.key == report.key; };
            if ((m_reportAwaitingDecision && sameKey(*m_reportAwaitingDecision))
                || std::any_of(m_decisionQueue.begin(), m_decisionQueue.end(), sameKey))
                return;
            QList<PendingCrashReport> queue = m_decisionQueue;
            queue.push_back(report);
            setDecisionQueue(std::move(queue));
            presentNextDecision();
        } else {
            m_localStore->markHandled(report.key, now);
        }
        return;
    }
    // The user agreed to this very report, so the general setting is not consulted.
    case PendingCrashReport::Disposition::approved:
        send(report);
        return;
    }
}

void CrashReportController::presentNextDecision()
{
    // One report awaits an answer at a time; the others stay in the queue in order of arrival.
    if (m_reportAwaitingDecision || m_decisionQueue.isEmpty())
        return;
    QList<PendingCrashReport> queue = m_decisionQueue;
    PendingCrashReport next = queue.takeFirst();
    setDecisionQueue(std::move(queue));
    setReportAwaitingDecision(std::move(next));
    emit decisionNeeded();
}

void CrashReportController::markPrompted()
{
    // The count is saved on disk as well as in memory, so the limit holds across launches. With
    // two prompts recorded, this makes three, and the next handlePending() closes the report.
    if (!m_reportAwaitingDecision || !m_localStore || !m_localStore->hasPendingReport(m_reportAwaitingDecision->key))
        return;
    PendingCrashReport report = *m_reportAwaitingDecision;
    ++report.prompts;
    m_localStore->writePendingReport(report);
    setReportAwaitingDecision(std::move(report));
}

void CrashReportController::decide(bool sendReport)
{
    if (!m_reportAwaitingDecision || !m_localStore)
        return;
    PendingCrashReport report = *m_reportAwaitingDecision;
    // Cleared first, because presentNextDecision() does nothing while a report is still awaiting.
    setReportAwaitingDecision(std::nullopt);
    if (sendReport) {
        report.disposition = PendingCrashReport::Disposition::approved;
        // Saving the approval before sending means a report that does not get through is sent
        // again at a later launch without another question.
        m_localStore->writePendingReport(report);
        send(report);
    } else {
        m_localStore->markHandled(report.key, m_now());
    }
    presentNextDecision();
    // With an empty queue presentNextDecision() emits nothing, so the signal is emitted here to
    // let the prompt close.
    if (!m_reportAwaitingDecision)
        emit decisionNeeded();
}

void CrashReportController::send(const PendingCrashReport& report)
{
    if (!m_configuration || !m_transport || !m_localStore)
        return;
    const std::optional<QByteArray> body = report.payload.validatedBody(maxBodyBytes);
    // A payload that fails validation or exceeds the size limit would fail again next time, so it
    // is closed without a request.
    if (!body) {
        m_localStore->markHandled(report.key, m_now());
        return;
    }
    // Balanced by the decrement in finishDelivery().
    setSendsInFlight(m_sendsInFlight + 1);
    deliver(this, m_transport, m_configuration->reportURL, report, *body, m_retryDelay);
}

// Static, with parameters by value, so the coroutine owns what it needs if the controller is
// destroyed while it is suspended. The guarded pointer is tested after waiting; if the controller
// is gone, the record stays pending and no attempt is counted.
QCoro::Task<void> CrashReportController::deliver(QPointer<CrashReportController> controller,
                                                 std::shared_ptr<AnalyticsTransport> transport, QUrl url,
                                                 PendingCrashReport report, QByteArray body,
                                                 std::chrono::milliseconds retryDelay)
{
    auto sending = transport->send(body, url);
    AnalyticsDeliveryOutcome outcome = co_await sending;
    if (outcome == AnalyticsDeliveryOutcome::retryable) {
        auto pause = QCoro::sleepFor(retryDelay);
        co_await pause;
        if (!controller)
            co_return;
        // Declined, given up or turned off during the pause: no second request.
        if (controller->shouldRetry(report)) {
            auto retrying = transport->send(body, url);
            outcome = co_await retrying;
        }
    }
    if (controller)
        controller->finishDelivery(std::move(report), outcome);
}

bool CrashReportController::shouldRetry(const PendingCrashReport& report) const
{
    return m_localStore && m_localStore->hasPendingReport(report.key)
           && (report.disposition == PendingCrashReport::Disposition::approved || m_isEnabled);
}

void CrashReportController::finishDelivery(PendingCrashReport report, AnalyticsDeliveryOutcome outcome)
{
    // Comes before the early return, or a report removed during delivery would leave the counter
    // too high.
    setSendsInFlight(m_sendsInFlight - 1);
    // Writing the record now would bring back a report the user has since discarded.
    if (!m_localStore || !m_localStore->hasPendingReport(report.key))
        return;
    if (outcome != AnalyticsDeliveryOutcome::retryable) {
        m_localStore->markHandled(report.key, m_now());
        return;
    }
    // Attempts 1 and 2 are saved, and evaluatePreviousSession() picks the report up again; the
    // third failure closes it.
    ++report.attempts;
    if (report.attempts < maxAttempts)
        m_localStore->writePendingReport(report);
    else
        m_localStore->markHandled(report.key, m_now());
}

void CrashReportController::setEnabled(bool on)
{
    if (on) {
        if (!isAvailable() || m_isEnabled)
            return;
        m_settings.enable(m_now());
        setIsEnabled(true);
        return;
    }
    // Works even when the controller is unavailable. Removing the pending records also stops the
    // second request of a delivery that is pausing, since shouldRetry() looks for the record.
    m_settings.disable();
    setIsEnabled(false);
    if (m_localStore)
        m_localStore->removeAllPending(m_now());
    // The queue is emptied before the signal, so a listener finds nothing left to present.
    setDecisionQueue({});
    if (m_reportAwaitingDecision) {
        setReportAwaitingDecision(std::nullopt);
        emit decisionNeeded();
    }
}

// Like the setters below, passes the member together with its change signal to setObserved();
// assigning the member directly would bypass that.
void CrashReportController::setIsEnabled(bool value)
{
    setObserved(this, m_isEnabled, value, &CrashReportController::isEnabledChanged);
}

void CrashReportController::setPreviousTermination(PreviousTermination value)
{
    setObserved(this, m_previousTermination, value, &CrashReportController::previousTerminationChanged);
}

void CrashReportController::setReportAwaitingDecision(std::optional<PendingCrashReport> value)
{
    setObserved(this, m_reportAwaitingDecision, std::move(value), &CrashReportController::reportAwaitingDecisionChanged);
}

void CrashReportController::setDecisionQueue(QList<PendingCrashReport> value)
{
    setObserved(this, m_decisionQueue, std::move(value), &CrashReportController::decisionQueueChanged);
}

void CrashReportController::setSendsInFlight(int value)
{
    setObserved(this, m_sendsInFlight, value, &CrashReportController::sendsInFlightChanged);
}

} // namespace quorvel

#include "moc_CrashReportController.cpp"
