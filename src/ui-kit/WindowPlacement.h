#pragma once

#include <QList>
#include <QMargins>
#include <QRect>

class QScreen;
class QWidget;

namespace quorvel {

// Where a window of ours (a sheet, a message box, a prompt, the About box, the gallery) stands: inside
// its screen's available area and clear of the toolbar, which stays above every window and would hide
// what lies under it; a window larger than the room beside the toolbar is made smaller and scrolls
// or wraps what does not fit. All in Qt's pixels, y down, frames with their decorations.
struct WindowPlacement {
    // The frame for a window that wants `wanted`: no larger than the available area beside the
    // toolbar (the side that holds most of it when no side holds all), where it wanted to be when
    // that is clear of the toolbar, else the nearest spot that is; among those, one clear of the
    // `panels` too where there is one. A null toolbar leaves the whole available area.
    static QRect fittedFrame(const QRect& wanted, const QRect& available, const QRect& toolbar,
                             const QList<QRect>& panels, int gap);

    // The screen's available area for a window's frame: at a scale that is not whole, a pixel less at
    // the right and the bottom, which the rounding to the server's pixels may take.
    static QRect availableArea(const QScreen* screen);

    // fittedFrame with the toolbar that shows now and the gap our windows keep from it; `wanted`
    // bounded to the available area while no toolbar shows. For windows that place themselves.
    static QRect clearOfToolbar(const QRect& wanted, const QRect& available);

    // The frames of our shown windows that stay on top of others.
    static QList<QRect> panelFrames(const QWidget* except = nullptr);

    // The window manager's decorations around the window: as known once it was shown, else as
    // expected for a decorated window; none for a frameless one.
    static QMargins decorations(const QWidget* window);

    // Opens the window centred on its screen (the primary one before it has one), or at the clear
    // spot nearest the centre: clear of the toolbar always and of the other panels where it can be,
    // made smaller where it must. When a panel still covers it, it is kept above the panels.
    static void place(QWidget* window);
    // The frame place() would give the window at its present size, decorations included.
    static QRect placedFrame(const QWidget* window);
    // Keeps the window above other windows, or no longer. A shown window stays shown, in its window on
    // the server: hidden and shown again in one made anew, it flickered, and the panel that opened it
    // no longer knew it as it closed, so the keyboard did not come back.
    static void setKeptAbove(QWidget* window, bool above);

    // From now on every decorated window of ours is fitted as it shows (a sheet stays where Qt put
    // it over its panel when that is clear of the toolbar), fitted again whenever it is sized or moved
    // past the rule (by its own layout or by the window manager), moved out from under the toolbar
    // when the toolbar shows or moves onto it, and, when placed by place(), moved clear of a panel
    // that comes over it where there is room; every menu and pop-up opens clear of the toolbar
    // where there is room (keepPopupClear).
    static void keepWindowsClearOf(QWidget* toolbar);
    // The frame of the toolbar given to keepWindowsClearOf while it shows; null otherwise.
    static QRect toolbarFrame();
    // Fits and places one window of ours by the rule above, if it stands outside its screen's
    // available area or under the toolbar, or is too small for its content.
    static void keepClear(QWidget* window);
    // Moves a menu or pop-up about to show over the toolbar to the nearest place beside the toolbar,
    // inside its screen's available area, where one holds it whole; where none does, it opens where
    // it was put. keepWindowsClearOf does so for every one that shows.
    static void keepPopupClear(QWidget* popup);
};

} // namespace quorvel
