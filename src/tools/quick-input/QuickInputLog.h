#pragma once

#include <QLoggingCategory>

namespace quorvel {

// "quorvel.tools.quick-input": stored profiles that could not be read or written.
Q_DECLARE_LOGGING_CATEGORY(quickInputLog)

} // namespace quorvel
