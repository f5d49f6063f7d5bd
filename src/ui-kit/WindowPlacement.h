#pragma once

#include <QList>
#include <QMargins>
#include <QRect>

class QWidget;

namespace quorvel {

// Where a window of ours (a dialog, a prompt, the About box) opens: inside its screen's available
// area and clear of the panels that stay above every window (the toolbar, a tool panel), which
// would otherwise hide its title. All in Qt's pixels, y down.
struct WindowPlacement {
    // The frame's top-left for a frame of the given size (decorations included, already fitted to
    // the area): centred when that is clear, else the clear spot beside or above or below a panel
    // nearest to the centre; centred when there is none.
    static QPoint clearSpot(const QSize& frame, const QRect& available, const QList<QRect>& panels, int gap);

    // The frames of our shown windows that stay on top of others.
    static QList<QRect> panelFrames(const QWidget* except = nullptr);

    // The window manager's decorations around the window: as known once it was shown, else as
    // expected for a decorated window; none for a frameless one.
    static QMargins decorations(const QWidget* window);

    // Moves the window to its clear spot on its screen (the primary one before it has one). Its
    // size, with decorations, must already fit the screen's available area. When no spot is clear
    // the window is kept above the panels instead.
    static void place(QWidget* window);
};

} // namespace quorvel
