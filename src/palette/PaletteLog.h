#pragma once

#include <QLoggingCategory>

namespace quorvel {

// "quorvel.palette": the command palette's stored recents and its commands' runs.
Q_DECLARE_LOGGING_CATEGORY(paletteLog)

} // namespace quorvel
