#pragma once

#include "platform/ApplicationBundle.h"

#include <QUrl>

#include <optional>

namespace quorvel {

// Where crash reports are posted: "QuorvelCrashReportEndpoint", an https URL ending in "report".
struct CrashReportingConfiguration {
    QUrl reportURL;

    bool operator==(const CrashReportingConfiguration&) const = default;

    static std::optional<CrashReportingConfiguration> fromBundle(const ApplicationBundle& bundle);
};

} // namespace quorvel
