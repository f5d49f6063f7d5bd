#pragma once

#include "AppIcon.h"

#include <QByteArray>

namespace quorvel::standin {

// Paints a square app icon (a gradient and a simple shape, no text, so no GUI application
// object is needed) and returns it as PNG bytes.
class IconPainter {
public:
    static QByteArray png(const AppIconLook& look, int size = 120);
};

} // namespace quorvel::standin
