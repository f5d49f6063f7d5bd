/*
 * Defines, in one place, the logging category that the header declares.
 */
#include "tools/user-defaults/UserDefaultsLog.h"

namespace quorvel {

Q_LOGGING_CATEGORY(userDefaultsLog, "quorvel.tools.user-defaults")

} // namespace quorvel
