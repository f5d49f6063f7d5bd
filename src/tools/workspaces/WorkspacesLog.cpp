/*
 * Defines the logging category for the Workspaces tool's warnings.
 */
#include "tools/workspaces/WorkspacesLog.h"

namespace quorvel {

Q_LOGGING_CATEGORY(workspacesLog, "quorvel.tools.workspaces")

} // namespace quorvel
