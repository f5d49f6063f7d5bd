#pragma once

#include "ui-kit/Theme.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QImage>
#include <QWidget>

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

// How well a control's focus ring stands out, from the window drawn without and with the keyboard
// on the control (`area` is the control, in the images' coordinates): across its left edge (halfway
// down) and its top edge (halfway across), from a ring's room outside it to just inside it, of the
// pixels focusing changes, the one that reads best against both what is just outside the control
// and the control's face just inside its edge (against what is outside alone where it lies outside,
// round a button drawn as bare text); that pixel's weaker ratio. 1 when focusing draws nothing
// there.
inline double ringContrast(const QImage& plain, const QImage& focused, const QRect& area)
{
    const qreal ratio = focused.devicePixelRatio();
    const auto at = [&](const QImage& image, int x, int y) {
        return image.pixelColor(QPoint(qRound(x * ratio), qRound(y * ratio)));
    };
    const QColor outside = at(plain, area.left() - 3, area.center().y());
    const QColor face = at(plain, area.left() + 3, area.top() + 3);
    double best = 1;
    const auto look = [&](int x, int y) {
        if (!focused.valid(QPoint(qRound(x * ratio), qRound(y * ratio))))
            return;
        const QColor mark = at(focused, x, y);
        if (Theme::contrastRatio(mark, at(plain, x, y)) < 1.1)
            return;
        const double onPanel = Theme::contrastRatio(mark, outside);
        const bool outsideTheControl = x < area.left() || y < area.top();
        best = std::max(best, outsideTheControl ? onPanel : std::min(onPanel, Theme::contrastRatio(mark, face)));
    };
    for (int x = area.left() - 5; x < area.left() + 5; ++x)
        look(x, area.center().y());
    for (int y = area.top() - 5; y < area.top() + 5; ++y)
        look(area.center().x(), y);
    return best;
}

// The same, focusing the control in its window as `reason` brings the keyboard, each state drawn
// by `render`. The control ends up focused.
template <typename Render>
double ringContrast(QWidget& control, Qt::FocusReason reason, Render render)
{
    QWidget& window = *control.window();
    QApplication::setActiveWindow(&window);
    control.clearFocus();
    const QImage plain = render(window);
    control.setFocus(reason);
    if (!control.hasFocus())
        return 0;
    const QImage focused = render(window);
    return ringContrast(plain, focused, QRect(control.mapTo(&window, QPoint()), control.size()));
}

} // namespace quorvel::test
