#pragma once

#include <QtGlobal>

namespace quorvel::Theme {

// A width or height chosen to hold text at the default font (a sheet, a column, a symbol's box),
// grown as much as the application's font is larger and never shrunk, in whole pixels.
int roomForText(qreal points);

} // namespace quorvel::Theme
