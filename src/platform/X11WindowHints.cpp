/*
 * Puts X11 requests for Qt's windows on the connection Qt itself uses, so the server handles them
 * in order with Qt's own. The public functions get that connection from qtConnection() and leave
 * the window alone without one. Those that ask the server something block until it replies, and
 * free the reply themselves. Those that change something only queue requests: showOnEveryDesktop
 * and passX11InputFocus flush them at once, while setWindowShape leaves that to the next flush,
 * such as sendQueuedX11Requests.
 */
#include "platform/X11WindowHints.h"

#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QRegion>
#include <QStringList>
#include <QThread>
#include <QWindow>

#include <xcb/xcb.h>
#include <xcb/xfixes.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace quorvel {

namespace {

// Must stay a 32-bit object: showOnEveryDesktop passes its address to xcb_change_property as one
// item of format 32.
constexpr std::uint32_t everyDesktop = 0xFFFFFFFF;
// _NET_WM_STATE's action and the source of a request: a program's own.
constexpr std::uint32_t addState = 1;
constexpr std::uint32_t fromApplication = 1;

struct Atoms {
    xcb_atom_t desktop = XCB_ATOM_NONE;
    xcb_atom_t state = XCB_ATOM_NONE;
    xcb_atom_t sticky = XCB_ATOM_NONE;
    xcb_atom_t skipTaskbar = XCB_ATOM_NONE;
    xcb_atom_t skipPager = XCB_ATOM_NONE;
    // ICCCM's single state number with an icon window, not to be confused with `state` above,
    // which is a list of atoms.
    xcb_atom_t wmState = XCB_ATOM_NONE;
};

// Interned once per connection: Qt keeps one for the program's life.
const Atoms& atomsOf(xcb_connection_t* connection)
{
    // The cache holds one connection's atoms. Another connection pointer interns all six again
    // into the same object, so references handed out earlier then show the new values.
    static xcb_connection_t* internedOn = nullptr;
    static Atoms atoms;
    if (internedOn == connection)
        return atoms;
    const std::array<std::pair<xcb_atom_t*, const char*>, 6> names{{
        {&atoms.desktop, "_NET_WM_DESKTOP"},
        {&atoms.state, "_NET_WM_STATE"},
        {&atoms.sticky, "_NET_WM_STATE_STICKY"},
        {&atoms.skipTaskbar, "_NET_WM_STATE_SKIP_TASKBAR"},
        {&atoms.skipPager, "_NET_WM_STATE_SKIP_PAGER"},
        {&atoms.wmState, "WM_STATE"},
    }};
    // All six requests go out before the first reply is awaited, which costs one round trip
    // instead of six.
    std::array<xcb_intern_atom_cookie_t, 6> cookies{};
    for (std::size_t i = 0; i < names.size(); ++i)
        cookies[i] = xcb_intern_atom(connection, 0, std::uint16_t(std::strlen(names[i].second)), names[i].second);
    // The server creates a name it doesn't know, so an atom stays XCB_ATOM_NONE only when its
    // request failed. Callers have to allow for that.
    for (std::size_t i = 0; i < names.size(); ++i) {
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookies[i], nullptr);
        *names[i].first = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(reply);
    }
    internedOn = connection;
    return atoms;
}

// Asks the window manager for a change: the message goes to the root, with the masks a window
// manager listens on, while event.window names the window meant. It is only queued, so the caller
// must flush.
void sendToRoot(xcb_connection_t* connection, xcb_window_t root, xcb_window_t window, xcb_atom_t type,
                std::array<std::uint32_t, 5> data)
{
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = type;
    std::copy(data.begin(), data.end(), event.data.data32);
    xcb_send_event(connection, 0, root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&event));
}

// Null without a QGuiApplication or on another platform than X11. The connection stays Qt's and
// must not be closed here.
xcb_connection_t* qtConnection()
{
    auto* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    auto* x11 = application ? application->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

QString atomName(xcb_connection_t* connection, xcb_atom_t atom)
{
    // One round trip for each atom, so this suits log lines rather than frequent calls. If the
    // server gives no name, the atom's number stands in for it.
    xcb_get_atom_name_reply_t* reply = xcb_get_atom_name_reply(connection, xcb_get_atom_name(connection, atom), nullptr);
    const QString name = reply ? QString::fromLatin1(xcb_get_atom_name_name(reply), xcb_get_atom_name_name_length(reply))
                               : QString::number(atom);
    std::free(reply);
    return name;
}

// A 32-bit property's values; empty when the window lacks it.
std::vector<std::uint32_t> values32(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t property)
{
    std::vector<std::uint32_t> values;
    // The limit of 64 counts 32-bit units, so at most 64 values come back and a longer property is
    // cut short.
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, window, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 64), nullptr);
    if (reply && reply->format == 32) {
        const auto* data = static_cast<const std::uint32_t*>(xcb_get_property_value(reply));
        // The length is in bytes: 12 bytes make 3 values.
        values.assign(data, data + xcb_get_property_value_length(reply) / 4);
    }
    std::free(reply);
    return values;
}

} // namespace

std::optional<X11WindowState> x11WindowState(QWindow* window)
{
    xcb_connection_t* connection = qtConnection();
    if (!connection || !window)
        return std::nullopt;
    // winId() creates the native window if there is none yet, so even this query can have that
    // effect.
    const auto id = xcb_window_t(window->winId());
    X11WindowState state;
    xcb_get_window_attributes_reply_t* attributes =
        xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, id), nullptr);
    // Viewable means that the window and all its ancestors are mapped. A failed query, as for a
    // destroyed window, counts as not viewable.
    state.viewable = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
    std::free(attributes);
    if (const std::vector<std::uint32_t> wmState = values32(connection, id, atomsOf(connection).wmState);
        !wmState.empty())
        state.wmState = wmState.front();
    return state;
}

// Blocks the calling thread and asks the server again about every 2 ms. A window without a handle
// was never given to the window manager, so there is nothing to wait for.
void waitUntilWithdrawn(QWindow* window, int maximumMs)
{
    if (!window || !window->handle())
        return;
    xcb_connection_t* connection = qtConnection();
    if (!connection)
        return;
    const auto id = xcb_window_t(window->winId());
    const xcb_atom_t wmState = atomsOf(connection).wmState;
    // With 0 the window is still checked once; -1 would make the deadline never expire.
    const QDeadlineTimer deadline(maximumMs);
    for (;;) {
        // Held while framed (its parent not the root) or in a state: openbox frames a window before
        // it gives it a state, and takes it out of the frame before it erases the states.
        const xcb_query_tree_cookie_t treeCookie = xcb_query_tree(connection, id);
        // Sent before the first reply is awaited, so each turn of the loop costs one round trip.
        // One item is enough, as only the property's presence matters.
        const xcb_get_property_cookie_t stateCookie =
            xcb_get_property(connection, 0, id, wmState, XCB_GET_PROPERTY_TYPE_ANY, 0, 1);
        xcb_query_tree_reply_t* tree = xcb_query_tree_reply(connection, treeCookie, nullptr);
        xcb_get_property_reply_t* state = xcb_get_property_reply(connection, stateCookie, nullptr);
        // A missing reply means the window can't be queried, perhaps because it is gone. That
        // counts as not held, so the loop ends instead of running to the deadline.
        const bool held = tree && state && (tree->parent != tree->root || xcb_get_property_value_length(state) > 0);
        std::free(tree);
        std::free(state);
        if (!held || deadline.hasExpired())
            return;
        // The window manager's turn; nothing of ours runs meanwhile.
        QThread::msleep(2);
    }
}

std::optional<QPoint> x11ClientAreaOnRoot(const QWindow* window)
{
    xcb_connection_t* connection = qtConnection();
    // winId() would make the window on the server.
    if (!connection || !window || !window->handle())
        return std::nullopt;
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    if (!screen)
        return std::nullopt;
    // Translates the window's own origin (0, 0) to the root. The result can be negative when the
    // window reaches past the left or top edge.
    xcb_translate_coordinates_reply_t* reply = xcb_translate_coordinates_reply(
        connection, xcb_translate_coordinates(connection, xcb_window_t(window->winId()), screen->root, 0, 0), nullptr);
    std::optional<QPoint> position;
    if (reply)
        position = QPoint(reply->dst_x, reply->dst_y);
    std::free(reply);
    return position;
}

QString describeX11WindowState(QWindow* window)
{
    xcb_connection_t* connection = qtConnection();
    const std::optional<X11WindowState> state = x11WindowState(window);
    // x11WindowState returns nothing for a null window, so this check also guards the winId() call
    // below.
    if (!connection || !state)
        return QStringLiteral("no X11 window");
    QStringList states;
    for (const std::uint32_t atom :
         values32(connection, xcb_window_t(window->winId()), atomsOf(connection).state))
        states << atomName(connection, atom);
    // One arg() call fills all three places in a single pass, so a percent sign in an atom's name
    // can't be taken for a placeholder. A result may read "viewable, WM_STATE 1, _NET_WM_STATE
    // [_NET_WM_STATE_ABOVE]".
    return QStringLiteral("%1, WM_STATE %2, _NET_WM_STATE [%3]")
        .arg(state->viewable ? QStringLiteral("viewable") : QStringLiteral("not viewable"),
             state->wmState ? QString::number(*state->wmState) : QStringLiteral("none"), states.join(u' '));
}

void setWindowShape(QWindow* window, const QRegion& devicePixels)
{
    xcb_connection_t* connection = qtConnection();
    if (!connection || !window)
        return;
    // Qt asked for XFixes' regions (version 2 on) when it connected; asking again would set the
    // connection's version anew under Qt's feet.
    const xcb_query_extension_reply_t* xfixes = xcb_get_extension_data(connection, &xcb_xfixes_id);
    // xcb keeps this reply in its own cache, so it must not be freed like the others here.
    if (!xfixes || !xfixes->present)
        return;
    std::vector<xcb_rectangle_t> rectangles;
    rectangles.reserve(std::size_t(devicePixels.rectCount()));
    // X rectangles have 16-bit fields, so the region must fit them: an x of 40000 would wrap to
    // -25536. An empty region gives no rectangles and so an empty shape, which hides the window
    // rather than removing its shape.
    for (const QRect& rect : devicePixels)
        rectangles.push_back({std::int16_t(rect.x()), std::int16_t(rect.y()), std::uint16_t(rect.width()),
                              std::uint16_t(rect.height())});
    const xcb_xfixes_region_t region = xcb_generate_id(connection);
    xcb_xfixes_create_region(connection, region, std::uint32_t(rectangles.size()), rectangles.data());
    xcb_xfixes_set_window_shape_region(connection, xcb_window_t(window->winId()), XCB_SHAPE_SK_BOUNDING, 0, 0, region);
    // The server handles requests in order and the window keeps its own copy of the shape, so the
    // region can go at once.
    xcb_xfixes_destroy_region(connection, region);
}

void sendQueuedX11Requests()
{
    if (xcb_connection_t* connection = qtConnection())
        xcb_flush(connection);
}

void passX11InputFocus(QWindow* window)
{
    xcb_connection_t* connection = qtConnection();
    if (!connection || !window || !window->isVisible())
        return;
    // XCB_CURRENT_TIME makes the server use its own time, so the request isn't dropped as older
    // than the last focus change. The server refuses focus for a window that isn't viewable, hence
    // the visibility check above.
    xcb_set_input_focus(connection, XCB_INPUT_FOCUS_PARENT, xcb_window_t(window->winId()), XCB_CURRENT_TIME);
    xcb_flush(connection);
}

void showOnEveryDesktop(QWindow* window)
{
    xcb_connection_t* connection = qtConnection();
    if (!connection || !window)
        return;
    const Atoms& atoms = atomsOf(connection);
    // Both branches need these two atoms.
    if (atoms.desktop == XCB_ATOM_NONE || atoms.state == XCB_ATOM_NONE)
        return;
    const auto id = xcb_window_t(window->winId());

    if (!window->isVisible()) {
        // Qt adds its own states to these when it maps the window, on the same connection.
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, atoms.desktop, XCB_ATOM_CARDINAL, 32, 1,
                            &everyDesktop);
        // The property is replaced as a whole, so the states already there are read first and only
        // missing ones added. A list of [above] becomes [above, sticky, skip taskbar, skip pager],
        // and a second call adds nothing.
        std::vector<xcb_atom_t> states;
        xcb_get_property_reply_t* reply = xcb_get_property_reply(
            connection, xcb_get_property(connection, 0, id, atoms.state, XCB_ATOM_ATOM, 0, 64), nullptr);
        if (reply && reply->format == 32 && reply->type == XCB_ATOM_ATOM) {
            const auto* values = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply));
            states.assign(values, values + xcb_get_property_value_length(reply) / 4);
        }
        std::free(reply);
        for (const xcb_atom_t wanted : {atoms.sticky, atoms.skipTaskbar, atoms.skipPager}) {
            if (wanted != XCB_ATOM_NONE && std::find(states.begin(), states.end(), wanted) == states.end())
                states.push_back(wanted);
        }
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, atoms.state, XCB_ATOM_ATOM, 32,
                            std::uint32_t(states.size()), states.data());
    } else {
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
        sendToRoot(connection, root, id, atoms.desktop, {everyDesktop, fromApplication, 0, 0, 0});
        // One message carries an action, at most two states and the source, so the three states
        // take two messages.
        sendToRoot(connection, root, id, atoms.state, {addState, atoms.sticky, atoms.skipTaskbar, fromApplication, 0});
        sendToRoot(connection, root, id, atoms.state, {addState, atoms.skipPager, XCB_ATOM_NONE, fromApplication, 0});
    }
    xcb_flush(connection);
}

} // namespace quorvel
