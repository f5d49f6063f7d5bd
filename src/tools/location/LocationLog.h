#pragma once

#include <QLoggingCategory>

namespace quorvel {

// "quorvel.tools.location": stored location data that could not be written.
Q_DECLARE_LOGGING_CATEGORY(locationLog)

} // namespace quorvel
