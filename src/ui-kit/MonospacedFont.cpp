#include "ui-kit/MonospacedFont.h"

#include "ui-kit/Theme.h"

#include <QFontDatabase>

#include <algorithm>

namespace quorvel {

QFont monospacedFont(int pixelSize, QFont::Weight weight)
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPixelSize(std::max(1, qRound(Theme::scaled(pixelSize))));
    font.setWeight(weight);
    return font;
}

} // namespace quorvel
