/*
 * Defines the consoleLog category, which Qt's logging rules can filter by name.
 */
#include "tools/console/ConsoleLog.h"

namespace quorvel {

Q_LOGGING_CATEGORY(consoleLog, "quorvel.tools.console")

} // namespace quorvel
