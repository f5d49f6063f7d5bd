/*
 * Defines the logging category once for the whole program.
 */
#include "tools/controls/ControlsLog.h"

namespace quorvel {

Q_LOGGING_CATEGORY(controlsLog, "quorvel.tools.controls")

} // namespace quorvel
