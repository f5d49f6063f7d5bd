#pragma once

#include "AppBundleBuilder.h"

#include <QByteArray>

namespace quorvel::standin {

// Paints a square app icon (a gradient and a simple shape, no text, so no GUI application
// object is needed) and returns it as PNG bytes.
class IconPainter {
public:
    static QByteArray png(const QColor& top, const QColor& bottom, IconGlyph glyph, int size = 120);
};

} // namespace quorvel::standin
