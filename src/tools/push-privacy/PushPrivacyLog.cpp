/*
 * Defines the logging category that the header declares for these tools.
 */
#include "tools/push-privacy/PushPrivacyLog.h"

namespace quorvel {

Q_LOGGING_CATEGORY(pushPrivacyLog, "quorvel.tools.push-privacy")

} // namespace quorvel
