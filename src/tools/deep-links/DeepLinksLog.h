#pragma once

#include <QLoggingCategory>

namespace quorvel {

// "quorvel.tools.deep-links": stored lists that could not be written.
Q_DECLARE_LOGGING_CATEGORY(deepLinksLog)

} // namespace quorvel
