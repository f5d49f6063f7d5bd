#pragma once

#include <QFont>

namespace quorvel {

// The desktop's fixed-pitch font at a pixel size: values, keys, payloads and logs.
QFont monospacedFont(int pixelSize, QFont::Weight weight = QFont::Normal);

} // namespace quorvel
