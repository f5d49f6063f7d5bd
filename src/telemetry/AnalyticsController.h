#pragma once

#include "platform/ApplicationBundle.h"
#include "telemetry/AnalyticsAppInfo.h"
#include "telemetry/AnalyticsConfiguration.h"
#include "telemetry/AnalyticsSettingsStore.h"
#include "telemetry/AnalyticsTool.h"
#include "telemetry/AnalyticsTransport.h"
#include "telemetry/TelemetryLinks.h"

#include <QDateTime>
#include <QObject>
#include <QSet>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace quorvel {

// Decides whether anything about usage is sent, builds each event and hands it to the transport.
// Opt-in: nothing goes out before the user said yes, nor without an endpoint and valid version
// data. Events are sent with one retry and never queued or stored. Main thread only.
class AnalyticsController : public QObject, public AnalyticsControlling {
    Q_OBJECT
public:
    enum class DeletionStatus { sending, deleted, failed };

    // The fixed parts. Without configuration, transport or app info the controller is
    // unavailable and never sends.
    struct Parts {
        AnalyticsSettingsStore store;
        std::optional<AnalyticsConfiguration> configuration{};
        std::shared_ptr<AnalyticsTransport> transport{};
        std::optional<AnalyticsAppInfo> appInfo{};
        std::function<QDateTime()> now{}; // the system clock when empty
        std::chrono::milliseconds retryDelay{2000};
    };

    explicit AnalyticsController(Parts parts, QObject* parent = nullptr);

    // The program's controller: an ID left from an earlier consent is removed while analytics is
    // off; the endpoint and the version data come from the bundle.
    static std::shared_ptr<AnalyticsController> make(UserDefaults& defaults, const ApplicationBundle& bundle,
                                                     std::shared_ptr<AnalyticsTransport> transport,
                                                     const OperatingSystemVersion& system);

    const AnalyticsSettingsStore& store() const { return m_store; }
    const std::optional<AnalyticsConfiguration>& configuration() const { return m_configuration; }
    const std::shared_ptr<AnalyticsTransport>& transport() const { return m_transport; }
    const std::optional<AnalyticsAppInfo>& appInfo() const { return m_appInfo; }
    std::chrono::milliseconds retryDelay() const { return m_retryDelay; }

    bool isEnabled() const { return m_isEnabled; }
    const std::optional<DeletionStatus>& deletionStatus() const { return m_deletionStatus; }
    const QSet<AnalyticsTool>& toolsReportedThisSession() const { return m_toolsReportedThisSession; }
    int requestsInFlight() const { return m_requestsInFlight; }

    // AnalyticsControlling
    bool isAvailable() const override;
    bool hasStoredChoice() const override { return m_store.hasStoredChoice(); }
    void recordToolUse(EdgeTool tool) override
    {
        if (const std::optional<AnalyticsTool> reported = analyticsTool(tool))
            recordToolUse(*reported);
    }
    void sendSessionStart() override { send(std::nullopt); }

    // On only when available (and then "app_session_started" goes out); off always, and sends nothing.
    void setEnabled(bool on);
    // "tool_used" with a tool, "app_session_started" without; dropped when off, unconfigured,
    // without an ID, with four sends unfinished or without a body.
    void send(std::optional<AnalyticsTool> tool);
    // Each tool once per run (and again after the ID was reset or analytics turned on).
    void recordToolUse(AnalyticsTool tool);
    // Turns analytics off at once, then asks the server to delete what this ID sent.
    void requestDeletion();
    // While on: a new ID, and every tool is reported once more.
    void resetInstallationID();

signals:
    void isEnabledChanged();
    void deletionStatusChanged();
    void toolsReportedThisSessionChanged();
    void requestsInFlightChanged();

private:
    static QCoro::Task<void> deliverEvent(QPointer<AnalyticsController> controller,
                                          std::shared_ptr<AnalyticsTransport> transport, QUrl url, QByteArray body,
                                          QString installationID, std::chrono::milliseconds retryDelay);
    static QCoro::Task<void> deliverDeletion(QPointer<AnalyticsController> controller,
                                             std::shared_ptr<AnalyticsTransport> transport, QUrl url, QByteArray body,
                                             std::chrono::milliseconds retryDelay);

    void setIsEnabled(bool value);
    void setDeletionStatus(std::optional<DeletionStatus> value);
    void setToolsReportedThisSession(QSet<AnalyticsTool> value);
    void setRequestsInFlight(int value);

    AnalyticsSettingsStore m_store;
    std::optional<AnalyticsConfiguration> m_configuration;
    std::shared_ptr<AnalyticsTransport> m_transport;
    std::optional<AnalyticsAppInfo> m_appInfo;
    std::function<QDateTime()> m_now;
    std::chrono::milliseconds m_retryDelay;

    bool m_isEnabled = false;
    std::optional<DeletionStatus> m_deletionStatus;
    QSet<AnalyticsTool> m_toolsReportedThisSession;
    int m_requestsInFlight = 0;
};

} // namespace quorvel
