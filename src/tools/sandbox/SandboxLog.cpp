/*
 * Defines the logging category that the Sandbox browser's messages go through.
 */
#include "tools/sandbox/SandboxLog.h"

namespace quorvel {

Q_LOGGING_CATEGORY(sandboxLog, "quorvel.tools.sandbox")

} // namespace quorvel
