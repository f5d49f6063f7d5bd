/*
 * Builds the concrete telemetry objects from one stored set of options and hands them out behind
 * abstract interfaces. The bundle in those options decides whether a part is configured, and so
 * whether the real system version is looked up and whether an updater exists at all. Controllers
 * made here come back later as interface pointers, which the window makers cast down to the
 * concrete classes again. Making the crash reports also records the diagnostics folder, so that
 * call has to come before the one for the diagnostics receiver.
 */
#include "telemetry/StandardTelemetryFactory.h"

#include "telemetry/AnalyticsConfiguration.h"
#include "telemetry/AnalyticsController.h"
#include "telemetry/AnalyticsFirstRunWindowController.h"
#include "telemetry/CrashDiagnosticsReceiver.h"
#include "telemetry/CrashReportController.h"
#include "telemetry/CrashReportPromptWindowController.h"
#include "telemetry/CrashReportingConfiguration.h"
#include "telemetry/FeedSoftwareUpdater.h"
#include "telemetry/NetworkAnalyticsTransport.h"
#include "platform/FileManagerReveal.h"

#include <QDir>
#include <QStandardPaths>

#include <sys/utsname.h>

namespace quorvel {

StandardTelemetryFactory::Options StandardTelemetryFactory::standardOptions()
{
    // The version stays absent so that systemFor() decides whether to look it up. The Download
    // folder is a callable, so its path is resolved when it is asked for and not when the options
    // are built.
    return Options{
        .bundle = ApplicationBundle::main(),
        .system = std::nullopt,
        .trustedCertificatesFile = {},
        .downloadsFolder = [] { return QStandardPaths::writableLocation(QStandardPaths::DownloadLocation); },
        .reveal = [](const QString& path) { revealInFileManager(path); },
    };
}

StandardTelemetryFactory::StandardTelemetryFactory(Options options) : m_options(std::move(options)) { }

OperatingSystemVersion StandardTelemetryFactory::systemFor(bool configured) const
{
    // A version given in the options wins even when nothing is configured.
    if (m_options.system)
        return *m_options.system;
    return configured ? OperatingSystemVersion::current() : OperatingSystemVersion{};
}

std::shared_ptr<AnalyticsControlling> StandardTelemetryFactory::makeAnalytics(UserDefaults& defaults)
{
    // The transport is made whether or not an endpoint is configured.
    return AnalyticsController::make(
        defaults, m_options.bundle,
        std::make_shared<NetworkAnalyticsTransport>(NetworkAnalyticsTransport::standardTimeout,
                                                    m_options.trustedCertificatesFile),
        systemFor(AnalyticsConfiguration::fromBundle(m_options.bundle).has_value()));
}

std::shared_ptr<CrashReportControlling> StandardTelemetryFactory::makeCrashReports(UserDefaults& defaults,
                                                                                   const QString& supportDirectory)
{
    // Kept for makeDiagnosticsReceiver(), which takes no folder of its own. This only composes the
    // path: "/data/q" gives "/data/q/CrashDiagnostics".
    m_crashDiagnosticsFolder = QDir(supportDirectory).filePath(QStringLiteral("CrashDiagnostics"));
    return CrashReportController::make(
        defaults, supportDirectory, m_options.bundle,
        std::make_shared<NetworkAnalyticsTransport>(NetworkAnalyticsTransport::standardTimeout,
                                                    m_options.trustedCertificatesFile),
        systemFor(CrashReportingConfiguration::fromBundle(m_options.bundle).has_value()));
}

std::unique_ptr<SoftwareUpdateChecking> StandardTelemetryFactory::makeSoftwareUpdater(UserDefaults& defaults)
{
    const SoftwareUpdateConfiguration::Status status = SoftwareUpdateConfiguration::status(m_options.bundle);
    // The status is a variant; get_if gives null when it holds anything other than a usable
    // configuration, and then there is no updater.
    const auto* configuration = std::get_if<SoftwareUpdateConfiguration>(&status);
    if (!configuration)
        return nullptr;
    // Version and build fall back to empty texts when the bundle lacks them. The defaults go in by
    // address, so they must outlive the updater's use of them.
    return std::make_unique<FeedSoftwareUpdater>(FeedSoftwareUpdater::Options{
        .model =
            {
                .configuration = *configuration,
                .currentVersion =
                    m_options.bundle.string(QStringLiteral("CFBundleShortVersionString")).value_or(QString()),
                .currentBuild = m_options.bundle.string(QStringLiteral("CFBundleVersion")).value_or(QString()),
                .trustedCertificatesFile = m_options.trustedCertificatesFile,
                .downloadsFolder = m_options.downloadsFolder,
                .reveal = m_options.reveal,
            },
        .defaults = &defaults,
    });
}

// The windows act on the program's own controllers; anything else gets no window.
std::unique_ptr<FirstRunWindowControlling>
StandardTelemetryFactory::makeFirstRunWindow(std::shared_ptr<AnalyticsControlling> analytics,
                                             std::shared_ptr<CrashReportControlling> crashReports,
                                             FirstRunRequest request)
{
    // The cast shares ownership with the caller's pointer and yields null for another
    // implementation or for a null argument.
    auto analyticsController = std::dynamic_pointer_cast<AnalyticsController>(analytics);
    auto crashReportController = std::dynamic_pointer_cast<CrashReportController>(crashReports);
    // A missing controller matters only if its question is asked. With asksAnalytics false and
    // asksCrashReports true, a null analytics controller still gets a window. Both checks read the
    // request before it is moved from below.
    if (!analyticsController && request.asksAnalytics)
        return nullptr;
    if (!crashReportController && request.asksCrashReports)
        return nullptr;
    return std::make_unique<AnalyticsFirstRunWindowController>(std::move(analyticsController),
                                                               std::move(crashReportController), std::move(request));
}

std::unique_ptr<CrashReportPromptControlling>
StandardTelemetryFactory::makeCrashReportPrompt(std::shared_ptr<CrashReportControlling> crashReports,
                                                std::function<void()> openPrivacyPage)
{
    // Unlike the first-run window, the prompt has no use without this controller, so a failed cast
    // always means no prompt.
    auto controller = std::dynamic_pointer_cast<CrashReportController>(crashReports);
    if (!controller)
        return nullptr;
    return std::make_unique<CrashReportPromptWindowController>(std::move(controller), std::move(openPrivacyPage));
}

std::unique_ptr<CrashDiagnosticsReceiving> StandardTelemetryFactory::makeDiagnosticsReceiver(CrashDiagnosticsDelivery deliver)
{
    // Empty until makeCrashReports() has run on this factory; without a folder there is nowhere to
    // capture to.
    if (m_crashDiagnosticsFolder.isEmpty())
        return nullptr;
    utsname system{};
    // The machine name, such as "x86_64", is left empty if uname fails.
    const QString machine = ::uname(&system) == 0 ? QString::fromLatin1(system.machine) : QString();
    // The header's texts are gathered now, ahead of any crash. The system description is looked up
    // only when crash reporting is configured, and is empty otherwise.
    return std::make_unique<CrashDiagnosticsReceiver>(CrashDiagnosticsReceiver::Options{
        .folder = m_crashDiagnosticsFolder,
        .deliver = std::move(deliver),
        .capture =
            CrashSignalCapture::Header{
                .identifier = m_options.bundle.bundleIdentifier().value_or(QString()),
                .version = m_options.bundle.string(QStringLiteral("CFBundleShortVersionString")).value_or(QString()),
                .build = m_options.bundle.string(QStringLiteral("CFBundleVersion")).value_or(QString()),
                .osVersion = CrashReportingConfiguration::fromBundle(m_options.bundle)
                    ? OperatingSystemVersion::currentDescription()
                    : QString(),
                .architecture = machine,
            },
    });
}

} // namespace quorvel
