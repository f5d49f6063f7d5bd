/*
 * Drives an X server over one xcb connection as an outside client would, and reads back what it
 * shows. Changes to windows go out as client messages to the root or as plain requests, while
 * queries wait for a reply, copy what they need and free it. Mouse and keyboard input is
 * hand-packed XTEST requests, each confirmed by a round trip before the next, with keysyms first
 * turned into keycodes through the server's own map. Shape queries are packed the same way, on a
 * connection the caller gives. The client's methods share the connection and the root window found
 * by the constructor.
 */
#include "XTestClient.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <sstream>
#include <vector>

#include <xcb/xcbext.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <poll.h>

#include <sys/uio.h>

namespace quorvel::test {

XTestClient::XTestClient(const QByteArray& display)
{
    // xcb_connect takes the screen number from the display name: ":5.1" gives 1 and ":5" gives 0.
    int screenNumber = 0;
    m_connection = xcb_connect(display.constData(), &screenNumber);
    if (xcb_connection_has_error(m_connection))
        return;
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(m_connection));
    for (int i = 0; i < screenNumber && screens.rem; ++i)
        xcb_screen_next(&screens);
    m_root = screens.data->root;
}

XTestClient::~XTestClient()
{
    // xcb_connect returns an object even when it fails, and that one has to be given back too, so
    // no check stands here.
    xcb_disconnect(m_connection);
}

bool XTestClient::isConnected() const
{
    return !xcb_connection_has_error(m_connection) && m_root != XCB_WINDOW_NONE;
}

// Blocks for one round trip. The 0 asks the server to create an atom it does not know yet, so
// XCB_ATOM_NONE means that the request or the connection failed.
xcb_atom_t XTestClient::atom(const char* name)
{
    xcb_intern_atom_reply_t* reply =
        xcb_intern_atom_reply(m_connection, xcb_intern_atom(m_connection, 0, std::strlen(name), name), nullptr);
    const xcb_atom_t result = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return result;
}

// The server delivers the event to clients that selected one of the two masks on the root,
// normally the window manager. The window argument names the window meant, not the receiver.
void XTestClient::sendToRoot(std::uint32_t window, xcb_atom_t type, std::uint32_t d0, std::uint32_t d1)
{
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = type;
    event.data.data32[0] = d0;
    event.data.data32[1] = d1;
    xcb_send_event(m_connection, 0, m_root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&event));
    xcb_flush(m_connection);
}

namespace {

xcb_extension_t xtestExtension{"XTEST", 0};

// XTestFakeInput, which the installed xcb has no binding for.
struct FakeInput {
    // While sending, xcb overwrites the first three fields with the server's opcode for the
    // extension, the request's own opcode and the length in 4-byte units (36 bytes are 9).
    std::uint8_t major = 0;
    std::uint8_t minor = 2;
    std::uint16_t length = 9;
    std::uint8_t type = 0;
    std::uint8_t detail = 0;
    std::uint16_t pad0 = 0;
    std::uint32_t time = 0;
    std::uint32_t root = 0;
    std::uint32_t pad1[2] = {};
    std::int16_t rootX = 0;
    std::int16_t rootY = 0;
    std::uint32_t pad2 = 0;
    std::uint16_t pad3 = 0;
    std::uint8_t pad4 = 0;
    std::uint8_t deviceId = 0;
};
static_assert(sizeof(FakeInput) == 36);

} // namespace

// The first call asks the server and xcb keeps the answer, so asking again before each input is
// cheap. The reply belongs to xcb and must not be freed. The input methods ask here first because
// xcb shuts the connection down when a request of an absent extension is sent.
bool XTestClient::hasXTest()
{
    const xcb_query_extension_reply_t* xtest = xcb_get_extension_data(m_connection, &xtestExtension);
    return xtest && xtest->present;
}

namespace {

bool sendFakeInput(xcb_connection_t* connection, const FakeInput& input)
{
    // xcb_send_request may use the two entries before the one it is given for data of its own, so
    // the request sits in the third.
    iovec parts[3] = {};
    // xcb writes into this buffer as it sends, so the object behind the const reference must not
    // itself be const.
    parts[2].iov_base = const_cast<FakeInput*>(&input);
    parts[2].iov_len = sizeof input;
    xcb_protocol_request_t request{.count = 1, .ext = &xtestExtension, .opcode = 2, .isvoid = 1};
    const xcb_void_cookie_t cookie{xcb_send_request(connection, XCB_REQUEST_CHECKED, parts + 2, &request)};
    xcb_generic_error_t* error = xcb_request_check(connection, cookie);
    std::free(error);
    return !error;
}

} // namespace

// The server gives the place of the top-level window's corner, and Qt the offset inside it. That
// offset is in logical pixels and has to be scaled: with the corner at (200, 100), a ratio of 2
// and a point at (15, 10) in the window, the result is (230, 120).
std::optional<QPoint> XTestClient::onScreen(const QWidget* widget, QPoint local)
{
    const QWidget* window = widget->window();
    const std::unique_ptr<xcb_translate_coordinates_reply_t, decltype(&std::free)> reply(
        xcb_translate_coordinates_reply(
            m_connection, xcb_translate_coordinates(m_connection, serverWindowOf(window), m_root, 0, 0), nullptr),
        &std::free);
    if (!reply)
        return std::nullopt;
    const QPointF inWindow = QPointF(widget->mapTo(window, local)) * window->devicePixelRatioF();
    return QPoint(reply->dst_x, reply->dst_y) + inWindow.toPoint();
}

bool XTestClient::clickMiddleOf(const QWidget* widget)
{
    const std::optional<QPoint> at = onScreen(widget, widget->rect().center());
    return at && click(at->x(), at->y());
}

// The motion comes first because a fake button event acts wherever the pointer is and ignores its
// coordinates. Each step is sent only if the one before it succeeded.
bool XTestClient::click(int x, int y)
{
    if (!isConnected() || !hasXTest())
        return false;
    const auto fake = [&](std::uint8_t type, std::uint8_t detail) {
        return sendFakeInput(
            m_connection,
            FakeInput{
                .type = type, .detail = detail, .root = m_root, .rootX = std::int16_t(x), .rootY = std::int16_t(y)});
    };
    return fake(XCB_MOTION_NOTIFY, 0) && fake(XCB_BUTTON_PRESS, 1) && fake(XCB_BUTTON_RELEASE, 1);
}

// Leaves the button held, so a drag has to end with release(). The press carries no coordinates,
// as moveTo() has already placed the pointer.
bool XTestClient::press(int x, int y)
{
    if (!isConnected() || !hasXTest())
        return false;
    return moveTo(x, y)
        && sendFakeInput(m_connection, FakeInput{.type = XCB_BUTTON_PRESS, .detail = 1, .root = m_root});
}

bool XTestClient::moveTo(int x, int y)
{
    if (!isConnected() || !hasXTest())
        return false;
    return sendFakeInput(m_connection, FakeInput{.type = XCB_MOTION_NOTIFY, .detail = 0, .root = m_root,
                                                 .rootX = std::int16_t(x), .rootY = std::int16_t(y)});
}

bool XTestClient::release()
{
    if (!isConnected() || !hasXTest())
        return false;
    return sendFakeInput(m_connection, FakeInput{.type = XCB_BUTTON_RELEASE, .detail = 1, .root = m_root});
}

namespace {

// The server's keyboard map: which key gives which keysym, alone or with Shift.
struct KeyMap {
    std::uint8_t first = 0;
    int perCode = 0;
    // One flat table with perCode entries for each key, in keycode order: level 0 is the key
    // alone, level 1 the key with Shift.
    std::vector<xcb_keysym_t> symbols;

    // The key that gives the keysym within the first `levels` levels, and whether Shift gives it.
    std::optional<std::pair<std::uint8_t, bool>> find(std::uint32_t keysym, int levels) const
    {
        const auto count = perCode ? int(symbols.size()) / perCode : 0;
        // Level is the outer loop, so a key that gives the keysym without Shift wins over one that
        // needs it, wherever they lie. With first 8 and perCode 4, a match at code 30 and level 1
        // is symbols[121] and yields keycode 38 with Shift.
        for (int level = 0; level < std::min(perCode, levels); ++level)
            for (int code = 0; code < count; ++code)
                if (symbols[std::size_t(code * perCode + level)] == keysym)
                    return std::pair(std::uint8_t(first + code), level == 1);
        return std::nullopt;
    }
};

std::optional<KeyMap> keyMap(xcb_connection_t* connection)
{
    const xcb_setup_t* setup = xcb_get_setup(connection);
    KeyMap map;
    map.first = setup->min_keycode;
    // X keycodes run from 8 to 255 at the widest, so the count is at most 248 and fits the byte
    // the request takes.
    const std::uint8_t count = setup->max_keycode - map.first + 1;
    xcb_get_keyboard_mapping_reply_t* mapping =
        xcb_get_keyboard_mapping_reply(connection, xcb_get_keyboard_mapping(connection, map.first, count), nullptr);
    if (!mapping)
        return std::nullopt;
    const xcb_keysym_t* symbols = xcb_get_keyboard_mapping_keysyms(mapping);
    map.perCode = mapping->keysyms_per_keycode;
    map.symbols.assign(symbols, symbols + xcb_get_keyboard_mapping_keysyms_length(mapping));
    std::free(mapping);
    return map;
}

} // namespace

// Every keysym is looked up before any key goes down, so if the map lacks one, nothing is pressed.
// Only level 0 is searched: a chord that needs Shift has to list Shift itself. Control and a
// letter go out as Control down, letter down, letter up, Control up.
bool XTestClient::pressChord(const QList<std::uint32_t>& keysyms)
{
    if (!isConnected() || !hasXTest())
        return false;
    const std::optional<KeyMap> map = keyMap(m_connection);
    if (!map)
        return false;
    QList<std::uint8_t> codes;
    for (const std::uint32_t keysym : keysyms) {
        if (const auto key = map->find(keysym, 1))
            codes.append(key->first);
    }
    if (codes.size() != keysyms.size())
        return false;
    bool sent = true;
    for (const std::uint8_t code : codes)
        sent = sent && sendFakeInput(m_connection, FakeInput{.type = XCB_KEY_PRESS, .detail = code, .root = m_root});
    // The send stands before "&& sent" so that each key is let go even after a failure. The other
    // way round, a failed press would leave the earlier keys held down.
    for (auto code = codes.rbegin(); code != codes.rend(); ++code)
        sent = sendFakeInput(m_connection, FakeInput{.type = XCB_KEY_RELEASE, .detail = *code, .root = m_root}) && sent;
    return sent;
}

bool XTestClient::type(const QString& text)
{
    if (!isConnected() || !hasXTest())
        return false;
    const std::optional<KeyMap> map = keyMap(m_connection);
    if (!map)
        return false;
    // Without a Shift key in the map nothing is typed, not even text that needs no Shift, and
    // empty text returns false too.
    const auto shift = map->find(0xffe1 /* Shift_L */, 1);
    bool sent = shift.has_value();
    for (const QChar character : text) {
        // A printable Latin-1 character has a keysym equal to its code, 0x41 for 'A', so it is
        // looked up as it is. When the map lacks a character, the text before it has already been
        // typed.
        const auto key = map->find(character.unicode(), 2);
        if (!key || !sent)
            return false;
        if (key->second)
            sent = sendFakeInput(m_connection, FakeInput{.type = XCB_KEY_PRESS, .detail = shift->first, .root = m_root});
        sent = sent && sendFakeInput(m_connection, FakeInput{.type = XCB_KEY_PRESS, .detail = key->first, .root = m_root});
        sent = sent && sendFakeInput(m_connection, FakeInput{.type = XCB_KEY_RELEASE, .detail = key->first, .root = m_root});
        if (key->second)
            sent = sent && sendFakeInput(m_connection, FakeInput{.type = XCB_KEY_RELEASE, .detail = shift->first, .root = m_root});
    }
    return sent;
}

// The server may answer None or PointerRoot, which are markers and not window ids, so both are
// left out along with the root.
std::optional<std::uint32_t> XTestClient::inputFocus()
{
    xcb_get_input_focus_reply_t* reply =
        xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr);
    std::optional<std::uint32_t> result;
    if (reply && reply->focus != XCB_WINDOW_NONE && reply->focus != XCB_INPUT_FOCUS_POINTER_ROOT
        && reply->focus != m_root)
        result = reply->focus;
    std::free(reply);
    return result;
}

// This message carries the time first and the source second, the reverse of the one activate()
// sends.
void XTestClient::close(std::uint32_t window)
{
    // Source 2: a pager.
    sendToRoot(window, atom("_NET_CLOSE_WINDOW"), XCB_CURRENT_TIME, 2);
}

// Asks for at most 64 four-byte units, so a longer list is cut to its first 64 values. A missing
// property comes back with format 0 and so gives an empty list, as does one with 8-bit or 16-bit
// items.
QList<std::uint32_t> XTestClient::values(std::uint32_t window, const char* name)
{
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        m_connection, xcb_get_property(m_connection, 0, window, atom(name), XCB_GET_PROPERTY_TYPE_ANY, 0, 64), nullptr);
    QList<std::uint32_t> result;
    if (reply && reply->format == 32) {
        const auto* data = static_cast<const std::uint32_t*>(xcb_get_property_value(reply));
        result = QList<std::uint32_t>(data, data + xcb_get_property_value_length(reply) / 4);
    }
    std::free(reply);
    return result;
}

// The length asked for counts four-byte units even for text, so at most 1024 bytes come back. They
// are read as UTF-8 whatever type the property states.
QString XTestClient::text(std::uint32_t window, const char* name)
{
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        m_connection, xcb_get_property(m_connection, 0, window, atom(name), XCB_GET_PROPERTY_TYPE_ANY, 0, 256),
        nullptr);
    QString result;
    if (reply && reply->format == 8)
        result = QString::fromUtf8(static_cast<const char*>(xcb_get_property_value(reply)),
                                   xcb_get_property_value_length(reply));
    std::free(reply);
    return result;
}

void XTestClient::activate(std::uint32_t window)
{
    // Source 2: a pager, which the window manager obeys without focus-stealing checks.
    sendToRoot(window, atom("_NET_ACTIVE_WINDOW"), 2, XCB_CURRENT_TIME);
}

void XTestClient::minimise(std::uint32_t window)
{
    constexpr std::uint32_t iconicState = 3;
    sendToRoot(window, atom("WM_CHANGE_STATE"), iconicState);
}

// The values must follow the order of the mask bits, x before y. A negative place survives the
// cast because the server reads the low 16 bits as signed: -10 goes out as 0xfffffff6.
void XTestClient::move(std::uint32_t window, int x, int y)
{
    const std::uint32_t values[] = {std::uint32_t(x), std::uint32_t(y)};
    xcb_configure_window(m_connection, window, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, values);
    xcb_flush(m_connection);
}

// Returns once the requests are sent: the window may not be on the screen yet, and a failure is
// not reported. The properties are set before the map request so that the window manager finds
// them when it first looks at the window.
std::uint32_t XTestClient::createWindow(const QByteArray& instance, const QByteArray& className, int x, int y,
                                        int width, int height, Focus focus)
{
    const xcb_window_t window = xcb_generate_id(m_connection);
    xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, window, m_root, std::int16_t(x), std::int16_t(y),
                      std::uint16_t(width), std::uint16_t(height), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      XCB_COPY_FROM_PARENT, 0, nullptr);
    // WM_CLASS holds two strings, each ended by a NUL, so "probe" and "Probe" make 12 bytes.
    const QByteArray wmClass = instance + '\0' + className + '\0';
    xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8,
                        std::uint32_t(wmClass.size()), wmClass.constData());
    xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                        std::uint32_t(className.size()), className.constData());
    if (focus == Focus::refused) {
        // WM_HINTS: the input hint given, and off.
        const std::uint32_t hints[9] = {1, 0, 0, 0, 0, 0, 0, 0, 0};
        xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS, 32, 9,
                            hints);
    }
    xcb_map_window(m_connection, window);
    xcb_flush(m_connection);
    return window;
}

void XTestClient::destroyWindow(std::uint32_t window)
{
    xcb_destroy_window(m_connection, window);
    xcb_flush(m_connection);
}

void XTestClient::map(std::uint32_t window)
{
    xcb_map_window(m_connection, window);
    xcb_flush(m_connection);
}

// The condition is asked at least once, even with a deadline of 0, and again after a sleep that
// ran out. It may use this same client for its queries. Events queued on the connection are thrown
// away, so no other code can count on them.
bool XTestClient::waitForStructure(std::uint32_t window, const std::function<bool()>& condition, int deadlineMs)
{
    // The masks replace what this connection had selected on the two windows, and leave other
    // clients' selections alone. The zero masks at the end select nothing.
    const auto listen = [&](std::uint32_t windowMask, std::uint32_t rootMask) {
        xcb_change_window_attributes(m_connection, window, XCB_CW_EVENT_MASK, &windowMask);
        xcb_change_window_attributes(m_connection, m_root, XCB_CW_EVENT_MASK, &rootMask);
        xcb_flush(m_connection);
    };
    const auto drain = [&] {
        bool any = false;
        while (xcb_generic_event_t* event = xcb_poll_for_event(m_connection)) {
            std::free(event);
            any = true;
        }
        return any;
    };
    // The frame a window manager puts around the window is the root's child: its map is told there.
    listen(XCB_EVENT_MASK_STRUCTURE_NOTIFY, XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY);
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(deadlineMs);
    pollfd socket{xcb_get_file_descriptor(m_connection), POLLIN, 0};
    bool held = false;
    for (;;) {
        // Emptied before the condition is asked, so that an event found afterwards came in during
        // or after the look and calls for another.
        drain();
        if ((held = condition()))
            break;
        // Events the condition's own round trips brought in wait in xcb's queue, not the socket.
        if (drain())
            continue;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
        // The socket of a broken connection stays readable, so without the error test the loop
        // would spin until the deadline.
        if (left.count() <= 0 || xcb_connection_has_error(m_connection))
            break;
        // A signal only cuts the sleep short; the loop then looks again and works out the time
        // left anew.
        if (::poll(&socket, 1, int(left.count())) < 0 && errno != EINTR)
            break;
    }
    listen(0, 0);
    drain();
    return held;
}

void XTestClient::unmap(std::uint32_t window)
{
    xcb_unmap_window(m_connection, window);
    xcb_flush(m_connection);
}

void XTestClient::setResources(const QByteArray& resources)
{
    xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, m_root, atom("RESOURCE_MANAGER"), XCB_ATOM_STRING, 8,
                        std::uint32_t(resources.size()), resources.constData());
    // A round trip: the server has the database before any program started after this connects.
    std::free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
}

void XTestClient::paintDesktop(std::uint32_t rgb)
{
    // The screen is TrueColor at 24 bits: the pixel value is the colour.
    xcb_change_window_attributes(m_connection, m_root, XCB_CW_BACK_PIXEL, &rgb);
    // A new background shows only where the server repaints, so the whole root is cleared: width
    // and height 0 reach to its far edges.
    xcb_clear_area(m_connection, 0, m_root, 0, 0, 0, 0);
    xcb_flush(m_connection);
}

namespace {

xcb_extension_t shapeExtension{"SHAPE", 0};

// ShapeQueryExtents, which the installed xcb has no binding for.
struct ShapeQueryExtents {
    std::uint8_t major = 0;
    std::uint8_t minor = 5;
    std::uint16_t length = 2;
    std::uint32_t window = 0;
};
static_assert(sizeof(ShapeQueryExtents) == 8);

struct ShapeExtentsReply {
    std::uint8_t responseType;
    std::uint8_t pad0;
    std::uint16_t sequence;
    std::uint32_t length;
    std::uint8_t boundingShaped;
    std::uint8_t clipShaped;
    std::uint8_t pad1[2];
    xcb_rectangle_t bounding;
    xcb_rectangle_t clip;
};
static_assert(sizeof(ShapeExtentsReply) == 28);

} // namespace

// Presence is tested first, as xcb shuts down a connection that sends a request of an absent
// extension. A server error, such as for a window already destroyed, gives nothing as well.
std::optional<bool> hasBoundingShape(xcb_connection_t* connection, std::uint32_t window)
{
    const xcb_query_extension_reply_t* shape = xcb_get_extension_data(connection, &shapeExtension);
    if (!shape || !shape->present)
        return std::nullopt;
    ShapeQueryExtents query{.window = window};
    iovec parts[3] = {};
    parts[2].iov_base = &query;
    parts[2].iov_len = sizeof query;
    xcb_protocol_request_t request{.count = 1, .ext = &shapeExtension, .opcode = 5, .isvoid = 0};
    const unsigned int sequence = xcb_send_request(connection, XCB_REQUEST_CHECKED, parts + 2, &request);
    xcb_generic_error_t* error = nullptr;
    auto* reply = static_cast<ShapeExtentsReply*>(xcb_wait_for_reply(connection, sequence, &error));
    std::free(error);
    if (!reply)
        return std::nullopt;
    const bool shaped = reply->boundingShaped;
    std::free(reply);
    return shaped;
}

namespace {

// ShapeGetRectangles, which the installed xcb has no binding for.
struct ShapeGetRectangles {
    std::uint8_t major = 0;
    std::uint8_t minor = 8;
    std::uint16_t length = 3;
    std::uint32_t window = 0;
    std::uint8_t kind = 0; // bounding
    std::uint8_t pad[3] = {};
};
static_assert(sizeof(ShapeGetRectangles) == 12);

struct ShapeRectanglesReply {
    std::uint8_t responseType;
    std::uint8_t ordering;
    std::uint16_t sequence;
    std::uint32_t length;
    std::uint32_t count;
    std::uint8_t pad[20];
};
static_assert(sizeof(ShapeRectanglesReply) == 32);

} // namespace

std::optional<QRegion> boundingShape(xcb_connection_t* connection, std::uint32_t window)
{
    const xcb_query_extension_reply_t* shape = xcb_get_extension_data(connection, &shapeExtension);
    if (!shape || !shape->present)
        return std::nullopt;
    ShapeGetRectangles query{.window = window};
    iovec parts[3] = {};
    parts[2].iov_base = &query;
    parts[2].iov_len = sizeof query;
    xcb_protocol_request_t request{.count = 1, .ext = &shapeExtension, .opcode = 8, .isvoid = 0};
    const unsigned int sequence = xcb_send_request(connection, XCB_REQUEST_CHECKED, parts + 2, &request);
    xcb_generic_error_t* error = nullptr;
    auto* reply = static_cast<ShapeRectanglesReply*>(xcb_wait_for_reply(connection, sequence, &error));
    std::free(error);
    if (!reply)
        return std::nullopt;
    QRegion region;
    const auto* rectangles = reinterpret_cast<const xcb_rectangle_t*>(reply + 1);
    // The length counts the 4-byte units after the 32-byte header and a rectangle takes two, so 3
    // rectangles give length 6. The second test keeps the loop inside the reply whatever the count
    // says.
    for (std::uint32_t i = 0; i < reply->count && i < reply->length / 2; ++i)
        region += QRect(rectangles[i].x, rectangles[i].y, rectangles[i].width, rectangles[i].height);
    std::free(reply);
    return region;
}

void XTestClient::resize(std::uint32_t window, int width, int height)
{
    const std::uint32_t values[] = {std::uint32_t(width), std::uint32_t(height)};
    xcb_configure_window(m_connection, window, XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, values);
    xcb_flush(m_connection);
}

// QImage is told that each row has width * 4 bytes, so the size must match exactly: a 100 by 50
// rectangle has to bring 20000 bytes. Another depth or size gives a null image.
QImage XTestClient::screenImage(const QRect& rect)
{
    xcb_get_image_reply_t* reply = xcb_get_image_reply(
        m_connection,
        xcb_get_image(m_connection, XCB_IMAGE_FORMAT_Z_PIXMAP, m_root, std::int16_t(rect.x()), std::int16_t(rect.y()),
                      std::uint16_t(rect.width()), std::uint16_t(rect.height()), ~std::uint32_t(0)),
        nullptr);
    if (!reply)
        return {};
    // The QImage first wraps the reply's own memory, so copy() has to run before the reply is
    // freed.
    QImage image;
    // A 24-bit screen keeps each pixel in 32 bits, lowest byte first: as Qt's RGB32 on this machine.
    if (reply->depth == 24 && xcb_get_image_data_length(reply) == rect.width() * rect.height() * 4)
        image = QImage(xcb_get_image_data(reply), rect.width(), rect.height(), rect.width() * 4, QImage::Format_RGB32)
                    .copy();
    std::free(reply);
    return image;
}

std::optional<std::uint32_t> XTestClient::screenPixel(int x, int y)
{
    xcb_get_image_reply_t* reply =
        xcb_get_image_reply(m_connection,
                            xcb_get_image(m_connection, XCB_IMAGE_FORMAT_Z_PIXMAP, m_root, std::int16_t(x),
                                          std::int16_t(y), 1, 1, ~std::uint32_t(0)),
                            nullptr);
    if (!reply)
        return std::nullopt;
    std::optional<std::uint32_t> pixel;
    if (xcb_get_image_data_length(reply) >= 4) {
        std::uint32_t value = 0;
        std::memcpy(&value, xcb_get_image_data(reply), 4);
        // The top byte carries no colour: 0xff336699 becomes 0x336699.
        pixel = value & 0xffffffu;
    }
    std::free(reply);
    return pixel;
}

// The window exists only to own the selection: it is input-only, lies outside the screen and is
// not mapped here.
std::uint32_t XTestClient::takeCompositorSelection()
{
    const xcb_window_t owner = xcb_generate_id(m_connection);
    xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, owner, m_root, -10, -10, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                      XCB_COPY_FROM_PARENT, 0, nullptr);
    xcb_set_selection_owner(m_connection, owner, atom("_NET_WM_CM_S0"), XCB_CURRENT_TIME);
    xcb_flush(m_connection);
    return owner;
}

// The property holds one window id, and id 0 is how a window manager says that no window is
// active, so it counts as nothing.
std::optional<std::uint32_t> XTestClient::activeWindow()
{
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        m_connection, xcb_get_property(m_connection, 0, m_root, atom("_NET_ACTIVE_WINDOW"), XCB_ATOM_WINDOW, 0, 1),
        nullptr);
    std::optional<std::uint32_t> window;
    if (reply && reply->format == 32 && xcb_get_property_value_length(reply) >= 4) {
        const std::uint32_t value = *static_cast<const std::uint32_t*>(xcb_get_property_value(reply));
        if (value != XCB_WINDOW_NONE)
            window = value;
    }
    std::free(reply);
    return window;
}

// Reads only the flags and the input field, hence the 8 bytes. The words 1 and 0, as
// createWindow() writes them for a refused focus, give false. Flags without bit 0 give true, and a
// window with no hints gives nothing.
std::optional<bool> XTestClient::acceptsInput(std::uint32_t window)
{
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        m_connection, xcb_get_property(m_connection, 0, window, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS, 0, 9), nullptr);
    std::optional<bool> accepts;
    if (reply && reply->format == 32 && xcb_get_property_value_length(reply) >= 8) {
        const auto* hints = static_cast<const std::uint32_t*>(xcb_get_property_value(reply));
        constexpr std::uint32_t inputHint = 1;
        // Without the input hint a window manager gives the keyboard as it sees fit.
        accepts = (hints[0] & inputHint) ? hints[1] != 0 : true;
    }
    std::free(reply);
    return accepts;
}

std::string describe(const std::optional<Rect>& rect)
{
    if (!rect)
        return "(none)";
    std::ostringstream out;
    out << "(" << rect->origin.x << ", " << rect->origin.y << ", " << rect->size.width << ", " << rect->size.height
        << ")";
    return out.str();
}

} // namespace quorvel::test
