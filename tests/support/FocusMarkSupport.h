#pragma once

#include "ui-kit/Theme.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QImage>

#include <algorithm>

namespace quorvel::test {

// How well a list marks the keyboard's current row: the strongest contrast between its edges
// (the left one halfway down, the top one halfway across) as drawn while the list has the focus
// and as drawn without it; 1 when focusing changes nothing there. The list ends up focused.
inline double focusMarkContrast(QAbstractItemView& list, const QModelIndex& row)
{
    QApplication::setActiveWindow(list.window());
    list.clearFocus();
    const QImage plain = list.viewport()->grab().toImage();
    list.setFocus(Qt::OtherFocusReason);
    const QImage marked = list.viewport()->grab().toImage();
    const QRect rect = list.visualRect(row);
    const qreal ratio = marked.devicePixelRatio();
    double best = 1;
    const auto look = [&](int x, int y) {
        const QPoint pixel(qRound(x * ratio), qRound(y * ratio));
        if (marked.valid(pixel) && plain.valid(pixel))
            best = std::max(best, Theme::contrastRatio(marked.pixelColor(pixel), plain.pixelColor(pixel)));
    };
    for (int x = rect.left(); x < rect.left() + 6; ++x)
        look(x, rect.center().y());
    for (int y = rect.top(); y < rect.top() + 6; ++y)
        look(rect.center().x(), y);
    return best;
}

} // namespace quorvel::test
