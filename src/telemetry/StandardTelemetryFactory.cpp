#include "telemetry/StandardTelemetryFactory.h"

#include "telemetry/AnalyticsController.h"
#include "telemetry/FeedSoftwareUpdater.h"
#include "telemetry/NetworkAnalyticsTransport.h"
#include "platform/FileManagerReveal.h"

#include <QStandardPaths>

namespace quorvel {

StandardTelemetryFactory::Options StandardTelemetryFactory::standardOptions()
{
    return Options{
        .bundle = ApplicationBundle::main(),
        .system = OperatingSystemVersion::current(),
        .sslConfiguration = std::nullopt,
        .downloadsFolder = [] { return QStandardPaths::writableLocation(QStandardPaths::DownloadLocation); },
        .reveal = [](const QString& path) { revealInFileManager(path); },
    };
}

StandardTelemetryFactory::StandardTelemetryFactory(Options options) : m_options(std::move(options)) { }

std::shared_ptr<AnalyticsControlling> StandardTelemetryFactory::makeAnalytics(UserDefaults& defaults)
{
    // The transport is made whether or not an endpoint is configured.
    return AnalyticsController::make(
        defaults, m_options.bundle,
        std::make_shared<NetworkAnalyticsTransport>(NetworkAnalyticsTransport::standardTimeout,
                                                    m_options.sslConfiguration),
        m_options.system);
}

std::shared_ptr<CrashReportControlling> StandardTelemetryFactory::makeCrashReports(const AppPersistence&)
{
    return nullptr;
}

std::unique_ptr<SoftwareUpdateChecking> StandardTelemetryFactory::makeSoftwareUpdater(UserDefaults& defaults)
{
    const SoftwareUpdateConfiguration::Status status = SoftwareUpdateConfiguration::status(m_options.bundle);
    const auto* configuration = std::get_if<SoftwareUpdateConfiguration>(&status);
    if (!configuration)
        return nullptr;
    return std::make_unique<FeedSoftwareUpdater>(FeedSoftwareUpdater::Options{
        .model =
            {
                .configuration = *configuration,
                .currentVersion =
                    m_options.bundle.string(QStringLiteral("CFBundleShortVersionString")).value_or(QString()),
                .currentBuild = m_options.bundle.string(QStringLiteral("CFBundleVersion")).value_or(QString()),
                .sslConfiguration = m_options.sslConfiguration,
                .downloadsFolder = m_options.downloadsFolder,
                .reveal = m_options.reveal,
            },
        .defaults = &defaults,
    });
}

std::unique_ptr<FirstRunWindowControlling>
StandardTelemetryFactory::makeFirstRunWindow(std::shared_ptr<AnalyticsControlling>,
                                             std::shared_ptr<CrashReportControlling>, FirstRunRequest)
{
    return nullptr;
}

std::unique_ptr<CrashReportPromptControlling>
StandardTelemetryFactory::makeCrashReportPrompt(std::shared_ptr<CrashReportControlling>, std::function<void()>)
{
    return nullptr;
}

std::unique_ptr<CrashDiagnosticsReceiving> StandardTelemetryFactory::makeDiagnosticsReceiver(CrashDiagnosticsDelivery)
{
    return nullptr;
}

} // namespace quorvel
