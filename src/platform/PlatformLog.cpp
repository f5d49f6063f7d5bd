/*
 * Defines the logging category that the platform code's warnings go to.
 */
#include "platform/PlatformLog.h"

namespace quorvel {

Q_LOGGING_CATEGORY(platformLog, "quorvel.platform")

} // namespace quorvel
