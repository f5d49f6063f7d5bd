/*
 * Defines the logging category under which the capture tools write messages.
 */
#include "tools/capture/CaptureLog.h"

namespace quorvel {

Q_LOGGING_CATEGORY(captureLog, "quorvel.tools.capture")

} // namespace quorvel
