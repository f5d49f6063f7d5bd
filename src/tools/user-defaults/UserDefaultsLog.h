#pragma once

#include <QLoggingCategory>

namespace quorvel {

// "quorvel.tools.user-defaults": favourites that could not be stored.
Q_DECLARE_LOGGING_CATEGORY(userDefaultsLog)

} // namespace quorvel
