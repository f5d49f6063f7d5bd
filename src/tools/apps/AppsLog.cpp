/*
 * Gives appsLog its single definition, which every user of the header shares.
 */
#include "tools/apps/AppsLog.h"

namespace quorvel {

Q_LOGGING_CATEGORY(appsLog, "quorvel.tools.apps")

} // namespace quorvel
