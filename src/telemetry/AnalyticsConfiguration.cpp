/*
 * Derives both addresses from one bundle entry, so without an event endpoint there is no
 * configuration, and deletions go to the same host as events.
 */
#include "telemetry/AnalyticsConfiguration.h"

#include "telemetry/TelemetryEndpoint.h"

namespace quorvel {

std::optional<AnalyticsConfiguration> AnalyticsConfiguration::fromBundle(const ApplicationBundle& bundle)
{
    const std::optional<QUrl> event =
        telemetryEndpoint(bundle, QStringLiteral("QuorvelAnalyticsEndpoint"), QStringLiteral("event"));
    if (!event)
        return std::nullopt;
    return AnalyticsConfiguration{*event, replacingLastPathComponent(*event, QStringLiteral("delete"))};
}

} // namespace quorvel
