#pragma once

#include <QLoggingCategory>

namespace quorvel {

// "quorvel.ui-kit": what a shared widget cannot show anywhere else.
Q_DECLARE_LOGGING_CATEGORY(uiKitLog)

} // namespace quorvel
