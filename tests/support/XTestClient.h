#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QRegion>
#include <QString>

#include "platform/Geometry.h"

#include <QWidget>
#include <QWindow>

#include <xcb/xcb.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace quorvel::test {

// The server's window that shows a widget's window. Qt's X11 platform makes that window anew when it
// shows again after its stays-on-top mark changed, while QWidget::winId() keeps naming the old one.
inline std::uint32_t serverWindowOf(const QWidget* window)
{
    const QWindow* handle = window->windowHandle();
    return std::uint32_t(handle ? handle->winId() : window->winId());
}

// What a person does to windows, sent to the window manager the way pagers and tools send it.
class XTestClient {
public:
    explicit XTestClient(const QByteArray& display);
    ~XTestClient();
    XTestClient(const XTestClient&) = delete;
    XTestClient& operator=(const XTestClient&) = delete;

    bool isConnected() const;
    void activate(std::uint32_t window);
    void minimise(std::uint32_t window);
    void move(std::uint32_t window, int x, int y);
    // A plain window of another application (no process id), mapped at once. One that takes no
    // focus (its input hint off) leaves the active window as it was: a probe of the window manager
    // that must not turn another application frontmost.
    enum class Focus { taken, refused };
    std::uint32_t createWindow(const QByteArray& instance, const QByteArray& className, int x, int y, int width,
                               int height, Focus focus = Focus::taken);
    void destroyWindow(std::uint32_t window);
    // Asks for the window to be shown (a map request, which the window manager decides on).
    void map(std::uint32_t window);
    // Takes a window off the screen behind its program's back, as another client may.
    void unmap(std::uint32_t window);
    // Waits asleep, with no event of this process run meanwhile, until the condition holds or the
    // deadline passes; it is looked at again each time the server reports the window or a window of
    // the screen mapped, unmapped, moved or reparented.
    bool waitForStructure(std::uint32_t window, const std::function<bool()>& condition, int deadlineMs);

    // Replaces the server's resource database (the root's RESOURCE_MANAGER), as `xrdb` does, before
    // returning; programs read it when they connect, Xft.dpi among it.
    void setResources(const QByteArray& resources);
    // Paints the desktop (the root window's background) in one colour, 0xRRGGBB.
    void paintDesktop(std::uint32_t rgb);
    // The colour shown on the screen at a point (y down), 0xRRGGBB.
    std::optional<std::uint32_t> screenPixel(int x, int y);
    // Plays a compositing manager: a window of ours takes the screen's _NET_WM_CM_S0 selection.
    // Destroying the returned window gives it up.
    std::uint32_t takeCompositorSelection();
    // Whether the server has the XTEST extension, which click() needs.
    bool hasXTest();
    // Presses and releases the left button at a point of the screen (y down) through XTEST: the
    // click lands on whatever X window lies on top there, as a person's does, where QTest hands the
    // event straight to a widget.
    bool click(int x, int y);
    // Where a point of a widget lies on the screen as the server has its window (y down). Qt learns
    // of a move the window manager made only once it reads the server's notice, and may hold an
    // older place meanwhile: a click aimed from Qt's place would miss. Nothing when the server
    // cannot tell.
    std::optional<QPoint> onScreen(const QWidget* widget, QPoint local);
    // A click at the middle of a widget, where the server has its window; false when the server
    // cannot tell where that is.
    bool clickMiddleOf(const QWidget* widget);
    // The same in steps, for a drag: the left button pressed at a point, the pointer moved, the
    // button released where the pointer is.
    bool press(int x, int y);
    bool moveTo(int x, int y);
    bool release();
    // Presses the keys (X keysyms) in order and releases them in reverse, through XTEST, so the
    // chord goes to whichever window holds the keyboard, as a person's typing does.
    bool pressChord(const QList<std::uint32_t>& keysyms);
    // Types the text (Latin-1 characters the keyboard map has, Shift held where it gives them) into
    // whichever window holds the keyboard, as a person types.
    bool type(const QString& text);
    // The window that holds the keyboard (the X input focus); none when it is the root or nothing.
    std::optional<std::uint32_t> inputFocus();
    // The window manager's active window.
    std::optional<std::uint32_t> activeWindow();
    // The window's WM_HINTS input field: whether it lets the window manager give it the keyboard.
    std::optional<bool> acceptsInput(std::uint32_t window);
    // What a taskbar's "Close" sends: the window manager then asks the window to close.
    void close(std::uint32_t window);
    // A window's 32-bit property, its values; empty when the window lacks it.
    QList<std::uint32_t> values(std::uint32_t window, const char* name);
    // A window's 8-bit text property; empty when the window lacks it.
    QString text(std::uint32_t window, const char* name);
    xcb_atom_t atom(const char* name);
    // The screen's root window, where the window manager lists the windows it manages.
    std::uint32_t root() const { return m_root; }
    // Resizes a window, in the server's pixels, as move() moves it.
    void resize(std::uint32_t window, int width, int height);
    // What the screen shows in a rectangle (y down), opaque; a null image when it lies off the screen.
    QImage screenImage(const QRect& rect);

private:
    void sendToRoot(std::uint32_t window, xcb_atom_t type, std::uint32_t d0, std::uint32_t d1 = 0);

    xcb_connection_t* m_connection = nullptr;
    xcb_window_t m_root = XCB_WINDOW_NONE;
};

// Whether the server holds a bounding shape for the window (it was cut), asked on the connection
// given, so after everything that connection sent before; nothing without the SHAPE extension.
std::optional<bool> hasBoundingShape(xcb_connection_t* connection, std::uint32_t window);

// The window's bounding shape as the server holds it, in the server's pixels, asked on the connection
// given; nothing without the SHAPE extension.
std::optional<QRegion> boundingShape(xcb_connection_t* connection, std::uint32_t window);

// A frame as "(x, y, width, height)", or "(none)", for failure messages.
std::string describe(const std::optional<Rect>& rect);

} // namespace quorvel::test
