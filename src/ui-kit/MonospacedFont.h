#pragma once

#include <QFont>

namespace quorvel {

// The desktop's fixed-pitch font at a size in points, grown with the application font as the
// text styles are: values, keys, payloads and logs.
QFont monospacedFont(int pixelSize, QFont::Weight weight = QFont::Normal);

// The fixed-pitch font at the size of `sized`, whether that size was set in pixels or points.
QFont monospacedFont(const QFont& sized);

} // namespace quorvel
