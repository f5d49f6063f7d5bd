/*
 * Defines the logging category used for the session code's warnings.
 */
#include "tools/screenshot-sessions/ScreenshotSessionsLog.h"

namespace quorvel {

Q_LOGGING_CATEGORY(screenshotSessionsLog, "quorvel.tools.screenshot-sessions")

} // namespace quorvel
