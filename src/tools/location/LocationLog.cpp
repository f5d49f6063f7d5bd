/*
 * Defines the logging category that its header declares.
 */
#include "tools/location/LocationLog.h"

namespace quorvel {

Q_LOGGING_CATEGORY(locationLog, "quorvel.tools.location")

} // namespace quorvel
