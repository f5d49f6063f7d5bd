/*
 * Defines the logging category that its header declares for the inspector.
 */
#include "tools/data-inspector/DataInspectorLog.h"

namespace quorvel {

Q_LOGGING_CATEGORY(dataInspectorLog, "quorvel.tools.data-inspector")

} // namespace quorvel
