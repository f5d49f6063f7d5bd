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

QFont monospacedFont(const QFont& sized)
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // A font sized in pixels answers -1 for its point size, which setPointSizeF refuses.
    if (sized.pixelSize() > 0)
        font.setPixelSize(sized.pixelSize());
    else if (sized.pointSizeF() > 0)
        font.setPointSizeF(sized.pointSizeF());
    return font;
}

} // namespace quorvel
