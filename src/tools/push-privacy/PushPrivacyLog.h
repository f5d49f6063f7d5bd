#pragma once

#include <QLoggingCategory>

namespace quorvel {

// "quorvel.tools.push-privacy": what the Push and Privacy tools cannot show anyone.
Q_DECLARE_LOGGING_CATEGORY(pushPrivacyLog)

} // namespace quorvel
