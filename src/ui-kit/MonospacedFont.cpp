#include "ui-kit/MonospacedFont.h"

#include <QFontDatabase>

namespace quorvel {

QFont monospacedFont(int pixelSize, QFont::Weight weight)
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    return font;
}

} // namespace quorvel
