#pragma once

#include <QLoggingCategory>

namespace quorvel {

// "quorvel.tools.controls": failures of the Controls tool that no view shows, such as a draft
// that could not be stored.
Q_DECLARE_LOGGING_CATEGORY(controlsLog)

} // namespace quorvel
