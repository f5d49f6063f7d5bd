/*
 * Defines the logging category that filter rules address as quorvel.panels.
 */
#include "panels/PanelsLog.h"

namespace quorvel {

Q_LOGGING_CATEGORY(panelsLog, "quorvel.panels")

} // namespace quorvel
