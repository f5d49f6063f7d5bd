/*
 * Declares the logging category so that several sources can share it.
 */
#pragma once

#include <QLoggingCategory>

namespace quorvel {

Q_DECLARE_LOGGING_CATEGORY(panelsLog)

} // namespace quorvel
