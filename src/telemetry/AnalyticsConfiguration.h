#pragma once

#include "platform/ApplicationBundle.h"

#include <QUrl>

#include <optional>

namespace quorvel {

// Where analytics events and deletion requests are posted.
struct AnalyticsConfiguration {
    QUrl eventURL;
    QUrl deletionURL;

    bool operator==(const AnalyticsConfiguration&) const = default;

    // "QuorvelAnalyticsEndpoint": an https URL ending in /event; deletions go to /delete beside it.
    static std::optional<AnalyticsConfiguration> fromBundle(const ApplicationBundle& bundle);
};

} // namespace quorvel
