#pragma once

#include "platform/Geometry.h"
#include "platform/ScreenScale.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace quorvel {

// One managed window as the X server and the window manager describe it. Every field is optional,
// as a window can vanish between two requests; the readers decide what they need.
struct WindowListEntry {
    std::optional<std::uint32_t> windowNumber;
    std::optional<std::int32_t> ownerPID; // _NET_WM_PID
    std::optional<QString> ownerName; // WM_CLASS, class part
    std::optional<QString> ownerBundleID; // WM_CLASS, instance part
    std::optional<QString> title; // _NET_WM_NAME, else WM_NAME
    // The Mac's window level: 0 for normal windows and dialogs, 3 for floating ones
    // (_NET_WM_STATE_ABOVE, utility and other auxiliary types), 20 for docks, -1 below, -20 desktop.
    std::optional<int> layer;
    // The frame with its decorations (_NET_FRAME_EXTENTS), in root coordinates (y down) of Qt's
    // device-independent pixels, as Qt places its own windows.
    std::optional<Rect> bounds;
    std::optional<double> alpha; // _NET_WM_WINDOW_OPACITY
    std::optional<bool> isOnScreen; // viewable and not _NET_WM_STATE_HIDDEN

    bool operator==(const WindowListEntry&) const = default;
};

// The X server's window list through xcb and EWMH, on connections of its own, plus the events that
// matter for following a window: activation, the client list and its stacking order, the desktop,
// and configure, unmap and destroy notifications of watched windows; and whether a compositing
// manager runs. The listed windows' descriptions are kept and read again only after a window's
// events tell of a change, so reading the list of a desktop at rest asks the server nothing.
// A thread of the list's own reads the connections, so that a busy desktop's other windows do not
// wake the main thread.
// The server speaks in its own pixels; every frame leaves the list in Qt's, scaled by the screens
// read afresh at each reading, so nothing above the list ever sees the server's pixels.
// Main thread only.
class X11WindowList : public QObject {
    Q_OBJECT
public:
    using ScreenScales = std::function<std::vector<ScreenScale>()>;

    // An empty name means $DISPLAY. `screens` tells how the server's pixels become Qt's; by default
    // Qt's own screens, which describe the display Qt draws on.
    explicit X11WindowList(const QByteArray& displayName = {}, ScreenScales screens = qtScreenScales,
                           QObject* parent = nullptr);
    ~X11WindowList() override;

    // The connection to the default display, shared while anyone holds it.
    static std::shared_ptr<X11WindowList> shared();
    // Connects to the default display and reads its windows' state on a thread of its own, for the
    // next shared() to take: at launch, while the toolkit starts, instead of after it.
    static void prepareShared();

    bool isConnected() const;

    // The managed windows front to back (_NET_CLIENT_LIST_STACKING reversed); nothing when the
    // server or the window manager cannot give the list. Only the windows that changed since the
    // last reading are asked about.
    std::optional<std::vector<WindowListEntry>> allWindows();
    // The same, only the windows that are shown now.
    std::optional<std::vector<WindowListEntry>> onScreenWindows();
    // One window, always read from the server; nothing when it no longer exists.
    std::optional<WindowListEntry> describeWindow(std::uint32_t window);
    // The window manager's active window (_NET_ACTIVE_WINDOW); nothing when none is active.
    std::optional<WindowListEntry> activeWindow();
    // Whether the first pointer button is held down now: while the buttons are followed, as the
    // last button event left it, without asking the server; else asked of the server.
    bool isPrimaryButtonDown();
    // Follows the pointer's buttons through the X input extension's raw button events on the root,
    // which the server sends whatever window is under the pointer and whoever grabs it: the first
    // button's state is then read from the server once per press or release, not on every
    // question, and primaryButtonChanged tells of each change. False where the server lacks
    // XInput 2.1; the state is then asked for as before.
    bool followPointerButtons();
    void stopFollowingPointerButtons();
    bool isFollowingPointerButtons() const;
    // How many times the pointer's state has been asked of the server so far.
    std::uint64_t pointerQueries() const;
    // Whether a compositing manager runs on the connection's screen: its selection
    // _NET_WM_CM_S<screen> has an owner. Without one, translucent windows show black where they are
    // clear.
    bool isCompositing() const;
    // How many window descriptions the main thread has read from the server so far: the list's cost.
    std::uint64_t windowsRead() const;
    // How many the list's own thread has read again after other windows' events woke no one, so
    // that the next reading of the list finds them current.
    std::uint64_t windowsReadAhead() const;
    // How many times the server's events woke the main thread so far. Only events that send one of
    // the signals below wake it (or a full batch of others); another window's move or new title
    // waits for the next reading of the list.
    std::uint64_t wakeUps() const;
    // Asks the list's own thread to take every event the server has sent so far (after a round
    // trip of its own, so after all that was done before the call) and to read ahead the windows
    // they changed; hasReaderCaughtUp tells when it has. For those who count readings.
    std::uint64_t catchUpReader();
    bool hasReaderCaughtUp(std::uint64_t ticket) const;
    // How long other windows' events gather on the list's own thread before it reads their windows
    // ahead, in one round trip for a whole burst of moves and new titles; 100 ms unless set. Where
    // they go on changing (a gathering begins within five times as long of the last one's end),
    // they gather two and a half times as long. The answers are taken a tenth of it later.
    void setReadAheadDelay(int milliseconds);

    // Reports configure, unmap and destroy notifications of the window until unwatched;
    // false when the window cannot be watched.
    bool watchWindow(std::uint32_t window);
    void unwatchWindow(std::uint32_t window);

signals:
    void activeWindowChanged();
    void clientListChanged();
    // The windows changed their order front to back.
    void stackingOrderChanged();
    void currentDesktopChanged();
    void compositingChanged();
    void windowConfigured(quint32 window);
    void windowUnmapped(quint32 window);
    void windowDestroyed(quint32 window);
    // While the buttons are followed: the first button went down or up.
    void primaryButtonChanged(bool down);

private:
    struct Private;
    struct Prepared;
    static Prepared& prepared();
    // The connection made, the atoms known and the root's state read; not connected on failure.
    static std::unique_ptr<Private> openConnection(const QByteArray& displayName);
    X11WindowList(std::unique_ptr<Private> connected, ScreenScales screens, QObject* parent = nullptr);
    void startReader();
    void processEvents();
    void scheduleQueuedEvents();

    std::unique_ptr<Private> d;
};

} // namespace quorvel
