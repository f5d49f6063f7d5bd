#pragma once

#include <QLoggingCategory>

namespace quorvel {

// "quorvel.telemetry": what analytics, crash reports and the updater cannot show anyone.
Q_DECLARE_LOGGING_CATEGORY(telemetryLog)

} // namespace quorvel
