#pragma once

#include <QPoint>
#include <QString>

#include <cstdint>
#include <optional>

class QRegion;
class QWindow;

namespace quorvel {

// Asks the window manager to show a top-level window of ours on every desktop and to leave it out
// of the taskbar and the pager (_NET_WM_DESKTOP 0xFFFFFFFF, _NET_WM_STATE_STICKY, _SKIP_TASKBAR and
// _SKIP_PAGER). Before the window is mapped these are its properties, which the window manager
// reads when it takes the window; once it is shown they are requests to the window manager, which
// owns those properties then. Nothing happens off X11.
void showOnEveryDesktop(QWindow* window);

// Sets a window's bounding shape to a region in the X server's pixels, on Qt's own connection, so
// after the shape Qt last sent: Qt's mask is in its own units and scaled, so at a scale of 2 its edge
// steps 2 pixels at a time. Nothing happens off X11.
void setWindowShape(QWindow* window, const QRegion& devicePixels);

// Sends the requests Qt has queued on its X connection now, rather than when the event loop next
// waits: a window just shown is then mapped by the window manager while the program goes on.
// Nothing happens off X11.
void sendQueuedX11Requests();

// Gives the keyboard to a shown window of ours, as a program that has the keyboard may: for when
// another window of ours that had it has just closed, before the window manager picks a window
// of another program (it may then refuse our request to be activated). Nothing happens off X11.
void passX11InputFocus(QWindow* window);

// How the X server and the window manager hold a window of ours: whether it is viewable, and its
// ICCCM WM_STATE (1 normal, 3 iconic; none once the window manager has let it go). Asks the server,
// so it waits for a round trip. Nothing off X11.
struct X11WindowState {
    bool viewable = false;
    std::optional<std::uint32_t> wmState;
};
std::optional<X11WindowState> x11WindowState(QWindow* window);

// Waits, `maximumMs` at most, until the window manager has let go of a window of ours hidden a moment
// ago (out of its frame, its WM_STATE gone), as ICCCM asks before a window is mapped again: the window
// manager still taking or letting go of it when it is mapped again may take it half (at its frame's
// corner, without the states it is mapped with) or not at all. Returns at once for a window it does
// not hold, and off X11.
void waitUntilWithdrawn(QWindow* window, int maximumMs);

// Where the X server has a window's client area on the root window, in the server's pixels: Qt's
// own idea may lag behind or, for a moment, be wrong. Asks the server, so it waits for a round trip.
// Nothing off X11 or for a window not made on the server yet.
std::optional<QPoint> x11ClientAreaOnRoot(const QWindow* window);

// The same with _NET_WM_STATE, for a log line; off X11 it says so.
QString describeX11WindowState(QWindow* window);

} // namespace quorvel
