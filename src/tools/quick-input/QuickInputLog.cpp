/*
 * Defines the logging category declared in the header, once for the program.
 */
#include "tools/quick-input/QuickInputLog.h"

namespace quorvel {

Q_LOGGING_CATEGORY(quickInputLog, "quorvel.tools.quick-input")

} // namespace quorvel
