/*
 * Defines the logging category that the staging operations' warnings go to.
 */
#include "tools/app-data/AppDataLog.h"

namespace quorvel {

Q_LOGGING_CATEGORY(appDataLog, "quorvel.tools.app-data")

} // namespace quorvel
