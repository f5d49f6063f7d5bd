#pragma once

#include <QLoggingCategory>

namespace quorvel {

// "quorvel.tools.app-data": staging copies that could not be made or removed.
Q_DECLARE_LOGGING_CATEGORY(appDataLog)

} // namespace quorvel
