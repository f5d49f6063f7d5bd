/*
 * Defines once the logging category that telemetry messages go through.
 */
#include "telemetry/TelemetryLog.h"

namespace quorvel {

Q_LOGGING_CATEGORY(telemetryLog, "quorvel.telemetry")

} // namespace quorvel
