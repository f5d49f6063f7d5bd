#pragma once

#include <QLoggingCategory>

namespace quorvel {

// "quorvel.platform": failures of stored settings and files that no caller can show.
Q_DECLARE_LOGGING_CATEGORY(platformLog)

} // namespace quorvel
