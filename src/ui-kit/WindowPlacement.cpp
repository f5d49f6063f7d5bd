#include "ui-kit/WindowPlacement.h"

#include <QApplication>
#include <QFontMetrics>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <cmath>
#include <optional>

namespace quorvel {

namespace {

QPoint clampInto(QPoint origin, const QSize& frame, const QRect& available)
{
    origin.setX(std::clamp(origin.x(), available.left(), std::max(available.left(), available.right() + 1 - frame.width())));
    origin.setY(std::clamp(origin.y(), available.top(), std::max(available.top(), available.bottom() + 1 - frame.height())));
    return origin;
}

} // namespace

QPoint WindowPlacement::clearSpot(const QSize& frame, const QRect& available, const QList<QRect>& panels, int gap)
{
    const QPoint centred = clampInto(
        available.topLeft() + QPoint((available.width() - frame.width()) / 2, (available.height() - frame.height()) / 2),
        frame, available);
    const auto isClear = [&](const QPoint& origin) {
        const QRect rect(origin, frame);
        return available.contains(rect)
            && std::none_of(panels.begin(), panels.end(), [&](const QRect& panel) { return panel.intersects(rect); });
    };
    if (isClear(centred))
        return centred;
    std::optional<QPoint> best;
    double bestDistance = 0;
    for (const QRect& panel : panels) {
        const QPoint candidates[] = {
            {panel.left() - gap - frame.width(), centred.y()},
            {panel.right() + 1 + gap, centred.y()},
            {centred.x(), panel.top() - gap - frame.height()},
            {centred.x(), panel.bottom() + 1 + gap},
        };
        for (const QPoint& candidate : candidates) {
            const QPoint origin = clampInto(candidate, frame, available);
            if (!isClear(origin))
                continue;
            const double distance = std::hypot(origin.x() - centred.x(), origin.y() - centred.y());
            if (!best || distance < bestDistance) {
                best = origin;
                bestDistance = distance;
            }
        }
    }
    return best.value_or(centred);
}

QList<QRect> WindowPlacement::panelFrames(const QWidget* except)
{
    QList<QRect> frames;
    for (const QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget == except || !widget->isVisible() || !widget->windowFlags().testFlag(Qt::WindowStaysOnTopHint))
            continue;
        // The whole window, clear parts included: they take the clicks above what lies under them.
        frames << widget->frameGeometry();
    }
    return frames;
}

QMargins WindowPlacement::decorations(const QWidget* window)
{
    const Qt::WindowFlags flags = window->windowFlags();
    if (flags.testFlag(Qt::FramelessWindowHint))
        return {};
    if (const QWindow* handle = window->windowHandle(); handle && !handle->frameMargins().isNull())
        return handle->frameMargins();
    // Before the window manager has framed it: a thin border, and a title in its font unless the
    // window asks for none.
    const int line = QFontMetrics(QApplication::font()).height();
    const int border = std::max(1, line / 4);
    const bool titled = !flags.testFlag(Qt::CustomizeWindowHint) || flags.testFlag(Qt::WindowTitleHint);
    return {border, titled ? line * 3 / 2 + border : border, border, border};
}

void WindowPlacement::place(QWidget* window)
{
    QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect available = screen->availableGeometry();
    const QMargins margins = decorations(window);
    const QSize frame = window->size().grownBy(margins);
    // About a line of text between the window and a panel.
    const int gap = QFontMetrics(QApplication::font()).height();
    const QList<QRect> panels = panelFrames(window);
    const QPoint origin = clearSpot(frame, available, panels, gap);
    const QRect placed(origin, frame);
    const bool clear = std::none_of(panels.begin(), panels.end(), [&](const QRect& panel) { return panel.intersects(placed); });
    // Kept above the panels where it cannot stand beside them.
    const bool raise = !clear && !window->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
    const bool wasVisible = window->isVisible();
    if (raise)
        window->setWindowFlag(Qt::WindowStaysOnTopHint, true); // hides a shown window
    // A top-level window's position is its frame's.
    window->move(origin);
    if (raise && wasVisible)
        window->show();
}

} // namespace quorvel
