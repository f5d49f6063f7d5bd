#pragma once

#include <QLoggingCategory>

namespace quorvel {

// "quorvel.app": what the application shell cannot show anywhere else (the single-instance lock).
Q_DECLARE_LOGGING_CATEGORY(appLog)

} // namespace quorvel
