#pragma once

#include "ui-kit/Theme.h"

#include <QImage>
#include <QRect>

#include <algorithm>

namespace quorvel::test {

// How well a chosen row stands out from its list, from the list drawn before and after choosing it
// (`row` in the images' coordinates): of the pixels choosing changes, the one that reads best against
// both the list's background and what was drawn there before; that pixel's weaker ratio. 1 when
// choosing changes nothing.
inline double selectionContrast(const QImage& plain, const QImage& chosen, const QRect& row)
{
    const qreal ratio = chosen.devicePixelRatio();
    const auto at = [ratio](const QImage& image, int x, int y) {
        return image.pixelColor(QPoint(qRound(x * ratio), qRound(y * ratio)));
    };
    // Just inside the row's corner nothing of the row's content is drawn.
    const QColor list = at(plain, row.left() + 1, row.top() + 1);
    double best = 1;
    for (int y = row.top(); y <= row.bottom(); ++y)
        for (int x = row.left(); x <= row.right(); ++x) {
            const QColor before = at(plain, x, y);
            const QColor after = at(chosen, x, y);
            if (Theme::contrastRatio(after, before) < 1.05)
                continue;
            best = std::max(best, std::min(Theme::contrastRatio(after, list), Theme::contrastRatio(after, before)));
        }
    return best;
}

} // namespace quorvel::test
