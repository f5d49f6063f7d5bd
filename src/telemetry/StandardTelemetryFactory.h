#pragma once

#include "platform/ApplicationBundle.h"
#include "telemetry/OperatingSystemVersion.h"
#include "telemetry/TelemetryLinks.h"

#include <QString>

#include <functional>
#include <optional>

namespace quorvel {

// Makes the program's telemetry from its information file: the analytics controller and, when
// the update feed is configured, the updater.
class StandardTelemetryFactory : public TelemetryFactory {
public:
    struct Options {
        ApplicationBundle bundle{};
        // The system's version; read from os-release, and only once a report is configured, when
        // absent.
        std::optional<OperatingSystemVersion> system{};
        // Tests trust their own server's certificate through this: a PEM file of the only
        // authorities trusted; the system's when empty.
        QString trustedCertificatesFile{};
        // The XDG Download folder in the program.
        std::function<QString()> downloadsFolder{};
        // Shows a saved update in the file manager.
        std::function<void(const QString& path)> reveal{};
    };

    // The running program's bundle and system, the user's Downloads folder and file manager.
    static Options standardOptions();

    explicit StandardTelemetryFactory(Options options);

    const Options& options() const { return m_options; }

    std::shared_ptr<AnalyticsControlling> makeAnalytics(UserDefaults& defaults) override;
    std::shared_ptr<CrashReportControlling> makeCrashReports(UserDefaults& defaults,
                                                             const QString& supportDirectory) override;
    std::unique_ptr<SoftwareUpdateChecking> makeSoftwareUpdater(UserDefaults& defaults) override;
    std::unique_ptr<FirstRunWindowControlling>
    makeFirstRunWindow(std::shared_ptr<AnalyticsControlling> analytics,
                       std::shared_ptr<CrashReportControlling> crashReports, FirstRunRequest request) override;
    std::unique_ptr<CrashReportPromptControlling>
    makeCrashReportPrompt(std::shared_ptr<CrashReportControlling> crashReports,
                          std::function<void()> openPrivacyPage) override;
    std::unique_ptr<CrashDiagnosticsReceiving> makeDiagnosticsReceiver(CrashDiagnosticsDelivery deliver) override;

private:
    // The version reports carry; the placeholder where no report can be sent.
    OperatingSystemVersion systemFor(bool configured) const;

    Options m_options;
    // Where crash diagnostics are captured: "<support>/CrashDiagnostics".
    QString m_crashDiagnosticsFolder;
};

} // namespace quorvel
