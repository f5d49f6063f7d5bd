#pragma once

#include <QLoggingCategory>

namespace quorvel {

// "quorvel.tools.data-inspector": loads and saves of container files that failed.
Q_DECLARE_LOGGING_CATEGORY(dataInspectorLog)

} // namespace quorvel
