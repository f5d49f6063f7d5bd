#include "app/AppLog.h"

namespace quorvel {

Q_LOGGING_CATEGORY(appLog, "quorvel.app")

} // namespace quorvel
