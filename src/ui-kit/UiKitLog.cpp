#include "ui-kit/UiKitLog.h"

namespace quorvel {

Q_LOGGING_CATEGORY(uiKitLog, "quorvel.ui-kit")

} // namespace quorvel
