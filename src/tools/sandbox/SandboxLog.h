#pragma once

#include <QLoggingCategory>

namespace quorvel {

// "quorvel.tools.sandbox": what the Sandbox browser cannot show anywhere else.
Q_DECLARE_LOGGING_CATEGORY(sandboxLog)

} // namespace quorvel
