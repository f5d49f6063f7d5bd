/*
 * Defines the logging category that StoredURLList's failed writes go to.
 */
#include "tools/deep-links/DeepLinksLog.h"

namespace quorvel {

Q_LOGGING_CATEGORY(deepLinksLog, "quorvel.tools.deep-links")

} // namespace quorvel
