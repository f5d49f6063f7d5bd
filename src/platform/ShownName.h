#pragma once

#include <QString>

namespace quorvel {

// A name from outside (a device's, an app's) as it is shown on screen. A name of left-to-right
// text with nothing to replace is shown as it is. Any other is set apart from the text around it with a
// first-strong isolate (U+2068 … U+2069), so that its direction cannot reorder that text, and its
// control characters, line breaks, direction overrides and direction marks become visible marks
// (the control pictures, or U+FFFD), so that it stays on one line and reads in its stored order.
// For showing only: commands and stored files take the name as it is.
QString shownName(const QString& name);

} // namespace quorvel
