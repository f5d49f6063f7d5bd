/*
 * Defines the logging category once for all code including the header.
 */
#include "palette/PaletteLog.h"

namespace quorvel {

Q_LOGGING_CATEGORY(paletteLog, "quorvel.palette")

} // namespace quorvel
