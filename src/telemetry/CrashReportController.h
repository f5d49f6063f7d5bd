#pragma once

#include "platform/ApplicationBundle.h"
#include "telemetry/AnalyticsTransport.h"
#include "telemetry/CrashReportBuilder.h"
#include "telemetry/CrashReportLocalStore.h"
#include "telemetry/CrashReportSettingsStore.h"
#include "telemetry/CrashReportingConfiguration.h"
#include "telemetry/TelemetryLinks.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QPointer>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace quorvel {

// Turns crash diagnostics into reports: drops them while the user declined, sends them at once
// after consent, or holds them for the crash prompt; keeps them on disk until they are handled,
// retries once per delivery and gives up on old or repeatedly failing reports. Never shows an
// error. Main thread only.
class CrashReportController : public QObject, public CrashReportControlling {
    Q_OBJECT
public:
    // The fixed parts. Without store, configuration, transport or builder the controller is
    // unavailable: it takes no crashes and cannot be turned on.
    struct Parts {
        CrashReportSettingsStore settings;
        std::optional<CrashReportLocalStore> localStore{};
        std::optional<CrashReportingConfiguration> configuration{};
        std::shared_ptr<AnalyticsTransport> transport{};
        std::optional<CrashReportBuilder> builder{};
        // When set, makes the builder's catalog at the first diagnostic instead: finding the
        // loaded images resolves each one's path, which a launch need not wait for.
        std::function<CrashImageCatalog()> catalog{};
        QString appVersion{};
        QString appBuild{};
        std::function<QDateTime()> now{}; // the system clock when empty
        std::chrono::milliseconds retryDelay{2000};
        // The one system-log line; syslog(3) in the program.
        std::function<void(const QString&)> log{};
    };

    static constexpr qsizetype maxBodyBytes = 4096;

    explicit CrashReportController(Parts parts, QObject* parent = nullptr);

    // The program's controller: the endpoint, identifier and versions from the bundle, the
    // store in "<support>/CrashReports", the given transport. A left-over time of consent is
    // removed while reporting is off.
    static std::shared_ptr<CrashReportController> make(UserDefaults& defaults, const QString& supportDirectory,
                                                       const ApplicationBundle& bundle,
                                                       std::shared_ptr<AnalyticsTransport> transport,
                                                       const OperatingSystemVersion& system);

    const CrashReportSettingsStore& settings() const { return m_settings; }
    const std::optional<CrashReportLocalStore>& localStore() const { return m_localStore; }
    const std::optional<CrashReportingConfiguration>& configuration() const { return m_configuration; }
    const std::optional<CrashReportBuilder>& builder() const { return m_builder; }

    bool isEnabled() const { return m_isEnabled; }
    PreviousTermination previousTermination() const { return m_previousTermination; }
    const std::optional<PendingCrashReport>& reportAwaitingDecision() const { return m_reportAwaitingDecision; }
    const QList<PendingCrashReport>& decisionQueue() const { return m_decisionQueue; }
    int sendsInFlight() const { return m_sendsInFlight; }
    const std::optional<QDateTime>& sessionStartedAt() const { return m_sessionStartedAt; }

    // CrashReportControlling
    bool isAvailable() const override;
    bool hasStoredChoice() const override { return m_settings.hasStoredChoice(); }
    std::optional<QString> localStoreDirectory() const override;
    void evaluatePreviousSession() override;
    // The callback is connected to decisionNeeded, replacing an earlier one.
    void setOnDecisionNeeded(std::function<void()> onDecisionNeeded) override;
    bool hasReportAwaitingDecision() const override { return m_reportAwaitingDecision.has_value(); }
    void ingest(const CrashDiagnosticBatch& diagnostics) override { ingest(diagnostics.inputs); }

    void ingest(const QList<CrashDiagnosticInput>& inputs);
    // On only while available (the time of consent is kept when already on); off always, and it
    // empties the pending reports and the prompt.
    void setEnabled(bool on);
    // The prompt showed the awaiting report once more.
    void markPrompted();
    // The user's answer for the awaiting report: send it, or drop it.
    void decide(bool send);

signals:
    void isEnabledChanged();
    void previousTerminationChanged();
    void reportAwaitingDecisionChanged();
    void decisionQueueChanged();
    void sendsInFlightChanged();
    void sessionStartedAtChanged();
    // The awaiting report was set to a new one or cleared: show or close the prompt.
    void decisionNeeded();

private:
    static QCoro::Task<void> deliver(QPointer<CrashReportController> controller,
                                     std::shared_ptr<AnalyticsTransport> transport, QUrl url, PendingCrashReport report,
                                     QByteArray body, std::chrono::milliseconds retryDelay);

    void handlePending(const PendingCrashReport& report);
    void send(const PendingCrashReport& report);
    void presentNextDecision();
    bool shouldRetry(const PendingCrashReport& report) const;
    void finishDelivery(PendingCrashReport report, AnalyticsDeliveryOutcome outcome);
    bool userDeclined() const { return m_settings.hasStoredChoice() && !m_settings.isEnabled(); }

    void setIsEnabled(bool value);
    void setPreviousTermination(PreviousTermination value);
    void setReportAwaitingDecision(std::optional<PendingCrashReport> value);
    void setDecisionQueue(QList<PendingCrashReport> value);
    void setSendsInFlight(int value);

    CrashReportSettingsStore m_settings;
    std::optional<CrashReportLocalStore> m_localStore;
    std::optional<CrashReportingConfiguration> m_configuration;
    std::shared_ptr<AnalyticsTransport> m_transport;
    std::optional<CrashReportBuilder> m_builder;
    std::function<CrashImageCatalog()> m_makeCatalog;
    QString m_appVersion;
    QString m_appBuild;
    std::function<QDateTime()> m_now;
    std::chrono::milliseconds m_retryDelay;
    std::function<void(const QString&)> m_log;

    bool m_isEnabled = false;
    PreviousTermination m_previousTermination = PreviousTermination::none;
    std::optional<PendingCrashReport> m_reportAwaitingDecision;
    QList<PendingCrashReport> m_decisionQueue;
    int m_sendsInFlight = 0;
    std::optional<QDateTime> m_sessionStartedAt;
    QMetaObject::Connection m_onDecisionNeeded;
};

// The system log: one line at the default level, under the program's name.
void writeCrashReportSystemLog(const QString& line);

} // namespace quorvel
