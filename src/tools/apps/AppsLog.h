#pragma once

#include <QLoggingCategory>

namespace quorvel {

// "quorvel.tools.apps": what the Apps tool could not hand to the desktop (file manager, clipboard).
Q_DECLARE_LOGGING_CATEGORY(appsLog)

} // namespace quorvel
