/*
 * Defines the logging category for scenarios, which Qt's logging rules filter by name.
 */
#include "tools/scenarios/ScenariosLog.h"

namespace quorvel {

Q_LOGGING_CATEGORY(scenariosLog, "quorvel.tools.scenarios")

} // namespace quorvel
