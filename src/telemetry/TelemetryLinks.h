#pragma once

// What the shell calls of analytics, crash reports and software updates, and how the delegate
// has them made. StandardTelemetryFactory makes the program's; a maker that returns none leaves
// that part out (nothing is asked, sent or prompted, and the menu has no update item).

#include "toolbar/EdgeTool.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QWidget;

namespace quorvel {

class UserDefaults;
struct CrashDiagnosticBatch; // what the system's crash diagnostics deliver, as telemetry reads it

class AnalyticsControlling {
public:
    virtual ~AnalyticsControlling() = default;
    // A configuration, a transport and the application's information are present.
    virtual bool isAvailable() const = 0;
    // "Quorvel.Analytics.enabled" holds an answer.
    virtual bool hasStoredChoice() const = 0;
    // At most once per tool and session, only when enabled and configured.
    virtual void recordToolUse(EdgeTool tool) = 0;
    // The session-start event, only when enabled and configured.
    virtual void sendSessionStart() = 0;
};

class CrashReportControlling {
public:
    virtual ~CrashReportControlling() = default;
    virtual bool isAvailable() const = 0;
    // "Quorvel.CrashReports.enabled" holds an answer.
    virtual bool hasStoredChoice() const = 0;
    // The local store's folder, which holds "session.json"; none without a store.
    virtual std::optional<QString> localStoreDirectory() const = 0;
    virtual void evaluatePreviousSession() = 0;
    virtual void setOnDecisionNeeded(std::function<void()> onDecisionNeeded) = 0;
    virtual bool hasReportAwaitingDecision() const = 0;
    // Main thread only.
    virtual void ingest(const CrashDiagnosticBatch& diagnostics) = 0;
};

class SoftwareUpdateChecking {
public:
    virtual ~SoftwareUpdateChecking() = default;
    virtual bool canCheckForUpdates() const = 0;
    virtual bool hasUpdateReminder() const = 0;
    virtual void setOnUpdateReminderChange(std::function<void()> onChange) = 0;
    // A user-initiated check, now.
    virtual void checkForUpdates() = 0;
    // The window that check shows, once made.
    virtual QWidget* window() const { return nullptr; }
};

class FirstRunWindowControlling {
public:
    virtual ~FirstRunWindowControlling() = default;
    // Shows the consent window; calls its onFinish once every asked question has an answer.
    virtual void show() = 0;
};

class CrashReportPromptControlling {
public:
    virtual ~CrashReportPromptControlling() = default;
    // Shows, keeps or closes the prompt for the report that awaits a decision.
    virtual void show() = 0;
};

class CrashDiagnosticsReceiving {
public:
    virtual ~CrashDiagnosticsReceiving() = default;
    // Registers for crash diagnostics and delivers those already available once.
    virtual void subscribe() = 0;
};

// Called on any thread with each delivery of crash diagnostics.
using CrashDiagnosticsDelivery = std::function<void(std::shared_ptr<const CrashDiagnosticBatch> diagnostics)>;

struct FirstRunRequest {
    bool asksAnalytics = false;
    bool asksCrashReports = false;
    std::function<void()> openPrivacyPage;
    std::function<void()> onFinish;
};

class TelemetryFactory {
public:
    virtual ~TelemetryFactory() = default;
    virtual std::shared_ptr<AnalyticsControlling> makeAnalytics(UserDefaults& defaults) = 0;
    // The defaults hold the consent; the report store lives in the support folder.
    virtual std::shared_ptr<CrashReportControlling> makeCrashReports(UserDefaults& defaults,
                                                                     const QString& supportDirectory) = 0;
    // None when the update feed is not configured. The defaults keep the last check's time.
    virtual std::unique_ptr<SoftwareUpdateChecking> makeSoftwareUpdater(UserDefaults& defaults) = 0;
    virtual std::unique_ptr<FirstRunWindowControlling>
    makeFirstRunWindow(std::shared_ptr<AnalyticsControlling> analytics,
                       std::shared_ptr<CrashReportControlling> crashReports, FirstRunRequest request) = 0;
    virtual std::unique_ptr<CrashReportPromptControlling>
    makeCrashReportPrompt(std::shared_ptr<CrashReportControlling> crashReports,
                          std::function<void()> openPrivacyPage) = 0;
    virtual std::unique_ptr<CrashDiagnosticsReceiving> makeDiagnosticsReceiver(CrashDiagnosticsDelivery deliver) = 0;
};

} // namespace quorvel
