/*
 * Takes the crash-report endpoint from the application bundle through telemetryEndpoint; when that
 * yields no URL, there is no configuration at all.
 */
#include "telemetry/CrashReportingConfiguration.h"

#include "telemetry/TelemetryEndpoint.h"

namespace quorvel {

std::optional<CrashReportingConfiguration> CrashReportingConfiguration::fromBundle(const ApplicationBundle& bundle)
{
    const std::optional<QUrl> url =
        telemetryEndpoint(bundle, QStringLiteral("QuorvelCrashReportEndpoint"), QStringLiteral("report"));
    if (!url)
        return std::nullopt;
    return CrashReportingConfiguration{*url};
}

} // namespace quorvel
