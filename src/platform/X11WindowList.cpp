#include "X11WindowList.h"

#include <QHash>
#include <QSet>

#include <X11/Xauth.h>
#include <xcb/xcb.h>
#include <xcb/xfixes.h>
#include <xcb/xinput.h>

#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <future>
#include <limits>
#include <mutex>
#include <thread>
#include <utility>

namespace quorvel {

namespace {

// Frees what xcb hands out with malloc.
struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};
template <typename T>
using XcbReply = std::unique_ptr<T, FreeDeleter>;

// The error by reference: read only once the reply call, an argument beside it, has set it.
template <typename T>
XcbReply<T> takeReply(T* reply, xcb_generic_error_t*& error)
{
    std::free(std::exchange(error, nullptr));
    return XcbReply<T>(reply);
}

// The property's 32-bit items; empty when the property is missing or of another format.
std::vector<std::uint32_t> cardinals(const xcb_get_property_reply_t* reply)
{
    if (!reply || reply->format != 32 || reply->type == XCB_ATOM_NONE)
        return {};
    const auto* values = static_cast<const std::uint32_t*>(xcb_get_property_value(reply));
    const int count = xcb_get_property_value_length(reply) / 4;
    return std::vector<std::uint32_t>(values, values + count);
}

std::optional<QByteArray> bytes(const xcb_get_property_reply_t* reply)
{
    if (!reply || reply->format != 8 || reply->type == XCB_ATOM_NONE)
        return std::nullopt;
    return QByteArray(static_cast<const char*>(xcb_get_property_value(reply)), xcb_get_property_value_length(reply));
}

// Every connection reads the authority file, whose name libXau keeps in one unlocked buffer that its
// first use allocates: two first uses at once can free it under each other and corrupt the heap. So
// it is settled on one thread before this program's connections (and the toolkit's) are made at once.
void settleAuthorityFileName()
{
    static std::once_flag settled;
    std::call_once(settled, [] { XauFileName(); });
}

} // namespace

// What a listed window reports, so that its description is read again only after it changed.
constexpr std::uint32_t clientEventMask = XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_STRUCTURE_NOTIFY;

// Whether the server has processed the request numbered `sequence`, having processed `done`.
static bool hasProcessed(std::uint32_t done, std::uint32_t sequence)
{
    return std::int32_t(done - sequence) >= 0;
}

struct X11WindowList::Private {
    ScreenScales screens;
    xcb_connection_t* connection = nullptr;
    // A second connection for the events of the listed windows no one watches and of the root's
    // children (the frames): events that send no signal. The reader polls it only when it has no
    // gathering under way, so a busy desktop wakes it once per gathering, not once per burst, while
    // `connection` brings the root's, the watched windows' and the compositor's events at once.
    // Nothing when it could not be made: `connection` then takes every event.
    xcb_connection_t* others = nullptr;
    xcb_window_t root = XCB_WINDOW_NONE;
    // The last request each connection's server is known to have processed (`connection`, then
    // `others`), as the replies and the events' sequence numbers tell.
    std::atomic<std::uint32_t> processed[2] = {0, 0};
    // A window's events asked for on one connection, to be no longer asked for on the other once
    // the server has processed the request `sequence` that asked: until then the window reports on
    // both, so no event falls between them. Main thread.
    struct Handover {
        xcb_window_t window = XCB_WINDOW_NONE;
        bool toOthers = false;
        std::uint32_t sequence = 0;
    };
    std::vector<Handover> handovers;
    bool drainScheduled = false;
    QSet<std::uint32_t> watched;
    // Events taken from the connection, already applied to the descriptions below, whose signals
    // are still to be sent.
    std::deque<XcbReply<xcb_generic_event_t>> pendingEvents;

    // A thread of its own reads the connection and wakes the main thread only for an event that
    // sends a signal. The rest, other windows' moves and new titles on a busy desktop, waits for
    // the next reading of the list, which applies it, or for a full batch.
    static constexpr std::size_t batch = 512;
    std::thread reader;
    int stopReader = -1; // an eventfd
    int readAheadAsked = -1; // an eventfd: the main thread asks the reader to read windows ahead
    std::atomic<bool> wakeQueued = false;
    std::atomic<std::uint64_t> wakeUps = 0;
    std::atomic<std::uint64_t> windowsReadAhead = 0;
    // Catch-ups asked for by the main thread and done by the reader, numbered.
    std::atomic<std::uint64_t> catchUpsAsked = 0;
    std::atomic<std::uint64_t> catchUpsDone = 0;
    std::mutex receivedLock;
    QSet<std::uint32_t> watchedByReader;

    // The listed windows' descriptions as last read. Each listed window reports its property,
    // configure, map and destroy events, which mark its description to be read again; so reading
    // the list asks the server only about what changed, however many windows there are.
    struct Description {
        std::optional<WindowListEntry> entry; // nothing: the window is gone
        bool current = false;
        xcb_window_t frame = XCB_WINDOW_NONE;
        std::uint64_t markedAt = 0; // the event (numbered by eventsApplied) that last marked it
    };
    QHash<xcb_window_t, Description> descriptions;
    // The listed window inside each frame: a window manager moves and hides a frame without telling
    // the window inside when that window is not shown. Changed by the main thread under
    // receivedLock, as the reader reads it too.
    QHash<xcb_window_t, xcb_window_t> framed;

    // Descriptions the reader read again after other windows' events, in their place among the
    // events: what came before is in them, what comes after marks them stale again. So the main
    // thread's next reading of the list finds them current and waits on the server for nothing.
    // Events from the two connections mix in `received` in no order between them, which is sound:
    // a read-ahead takes its place before its requests are sent, so every event before it, from
    // either connection, was made before the server answered them, and its change is in the
    // answers; an event after it may be older than the answers, and only has its window read once
    // more.
    struct ReadAhead {
        std::atomic<bool> ready = false; // set once `read` is complete
        std::vector<xcb_window_t> windows; // asked for by the main thread
        std::vector<std::pair<xcb_window_t, Description>> read;
    };
    struct Received {
        XcbReply<xcb_generic_event_t> event; // or else
        std::shared_ptr<ReadAhead> readAhead;
    };
    // Guarded by receivedLock: taken from xcb in the order they came, not yet applied.
    std::deque<Received> received;
    // Guarded by receivedLock: where in `received` the events start whose windows no one has been
    // asked to read ahead yet.
    std::size_t unexamined = 0;
    // Guarded by receivedLock: the read-aheads the main thread asked for, until the reader takes
    // them (the main thread may have taken them from `received` before).
    std::vector<std::shared_ptr<ReadAhead>> asked;
    // Main thread: how many events it has applied; and the read-aheads it met while the reader was
    // still reading them, with their place among those events, applied once ready to the windows
    // no later event marked.
    std::uint64_t eventsApplied = 0;
    std::vector<std::pair<std::shared_ptr<ReadAhead>, std::uint64_t>> unfinished;
    // More changed windows at once than this are left to the main thread's reading.
    static constexpr std::size_t readAheadLimit = 64;
    // Milliseconds that other windows' events gather before the reader reads their windows ahead.
    std::atomic<int> readAheadDelay = 100;
    // The client list front to back, while no root event has changed it.
    std::optional<std::vector<xcb_window_t>> clientList;
    // The active window (XCB_WINDOW_NONE for none), while no root event has changed it.
    std::optional<xcb_window_t> active;
    std::uint64_t windowsRead = 0;
    xcb_atom_t compositorSelection = XCB_ATOM_NONE;
    // Where XFixes numbers its events; 0 without the extension.
    std::uint8_t xfixesFirstEvent = 0;
    bool compositing = false;
    // The X input extension's major opcode, which tags its events, once it is known to be 2.1 or
    // later (raw events reach a client despite another's grab only from then on); 0 before and
    // without it. Set by the main thread before it asks for raw events; read by the reader.
    std::atomic<std::uint8_t> xinputOpcode = 0;
    bool xinputAsked = false;
    // Main thread: raw button events are asked for on the root, and the first button's state as
    // the server last gave it.
    bool followingButtons = false;
    bool primaryDown = false;
    std::uint64_t pointerQueries = 0;

    struct Atoms {
        xcb_atom_t clientList = XCB_ATOM_NONE;
        xcb_atom_t clientListStacking = XCB_ATOM_NONE;
        xcb_atom_t activeWindow = XCB_ATOM_NONE;
        xcb_atom_t currentDesktop = XCB_ATOM_NONE;
        xcb_atom_t showingDesktop = XCB_ATOM_NONE;
        xcb_atom_t wmPid = XCB_ATOM_NONE;
        xcb_atom_t wmName = XCB_ATOM_NONE;
        xcb_atom_t utf8String = XCB_ATOM_NONE;
        xcb_atom_t wmState = XCB_ATOM_NONE;
        xcb_atom_t stateHidden = XCB_ATOM_NONE;
        xcb_atom_t stateAbove = XCB_ATOM_NONE;
        xcb_atom_t stateBelow = XCB_ATOM_NONE;
        xcb_atom_t windowType = XCB_ATOM_NONE;
        xcb_atom_t typeNormal = XCB_ATOM_NONE;
        xcb_atom_t typeDialog = XCB_ATOM_NONE;
        xcb_atom_t typeDock = XCB_ATOM_NONE;
        xcb_atom_t typeDesktop = XCB_ATOM_NONE;
        xcb_atom_t opacity = XCB_ATOM_NONE;
        xcb_atom_t frameExtents = XCB_ATOM_NONE;
    } atoms;

    bool usable() const
    {
        return connection && !xcb_connection_has_error(connection) && !(others && xcb_connection_has_error(others));
    }

    // A server processes each connection's requests in order: an answer or an event numbered by a
    // request tells that it and all before it are done. (An event carries the request being
    // processed when it was made; changing an event mask makes no event, so an event numbered by
    // that request was made after the change.)
    void noteProcessed(int which, std::uint32_t sequence)
    {
        std::uint32_t done = processed[which].load();
        while (!hasProcessed(done, sequence) && !processed[which].compare_exchange_weak(done, sequence)) { }
    }

    // The descriptions keep the server's pixels; what leaves the list is in Qt's.
    std::vector<ScreenScale> currentScreens() const { return screens ? screens() : std::vector<ScreenScale>{}; }
    static std::optional<WindowListEntry> inQtPixels(std::optional<WindowListEntry> entry,
                                                     const std::vector<ScreenScale>& scales)
    {
        if (entry && entry->bounds)
            entry->bounds = deviceIndependentFrame(*entry->bounds, scales);
        return entry;
    }

    // One round trip for every atom, the compositing manager's selection among them.
    void internAtoms(int screenNumber)
    {
        const QByteArray compositorName = "_NET_WM_CM_S" + QByteArray::number(screenNumber);
        struct Request {
            xcb_atom_t* atom;
            const char* name;
            xcb_intern_atom_cookie_t cookie;
        };
        std::vector<Request> requests{
            {&atoms.clientList, "_NET_CLIENT_LIST", {}},
            {&atoms.clientListStacking, "_NET_CLIENT_LIST_STACKING", {}},
            {&atoms.activeWindow, "_NET_ACTIVE_WINDOW", {}},
            {&atoms.currentDesktop, "_NET_CURRENT_DESKTOP", {}},
            {&atoms.showingDesktop, "_NET_SHOWING_DESKTOP", {}},
            {&atoms.wmPid, "_NET_WM_PID", {}},
            {&atoms.wmName, "_NET_WM_NAME", {}},
            {&atoms.utf8String, "UTF8_STRING", {}},
            {&atoms.wmState, "_NET_WM_STATE", {}},
            {&atoms.stateHidden, "_NET_WM_STATE_HIDDEN", {}},
            {&atoms.stateAbove, "_NET_WM_STATE_ABOVE", {}},
            {&atoms.stateBelow, "_NET_WM_STATE_BELOW", {}},
            {&atoms.windowType, "_NET_WM_WINDOW_TYPE", {}},
            {&atoms.typeNormal, "_NET_WM_WINDOW_TYPE_NORMAL", {}},
            {&atoms.typeDialog, "_NET_WM_WINDOW_TYPE_DIALOG", {}},
            {&atoms.typeDock, "_NET_WM_WINDOW_TYPE_DOCK", {}},
            {&atoms.typeDesktop, "_NET_WM_WINDOW_TYPE_DESKTOP", {}},
            {&atoms.opacity, "_NET_WM_WINDOW_OPACITY", {}},
            {&atoms.frameExtents, "_NET_FRAME_EXTENTS", {}},
            {&compositorSelection, compositorName.constData(), {}},
        };
        for (Request& request : requests)
            request.cookie = xcb_intern_atom(connection, 0, std::strlen(request.name), request.name);
        for (Request& request : requests) {
            xcb_generic_error_t* error = nullptr;
            const auto reply = takeReply(xcb_intern_atom_reply(connection, request.cookie, &error), error);
            if (reply)
                *request.atom = reply->atom;
        }
    }

    // `which` connection: 0 `connection`, 1 the others'.
    xcb_connection_t* connectionAt(int which) const { return which == 1 ? others : connection; }

    xcb_get_property_cookie_t property(xcb_window_t window, xcb_atom_t property, xcb_atom_t type,
                                       std::uint32_t longLength = 64, int which = 0)
    {
        return xcb_get_property(connectionAt(which), 0, window, property, type, 0, longLength);
    }

    XcbReply<xcb_get_property_reply_t> reply(xcb_get_property_cookie_t cookie, int which = 0)
    {
        xcb_generic_error_t* error = nullptr;
        auto answer = takeReply(xcb_get_property_reply(connectionAt(which), cookie, &error), error);
        noteProcessed(which, cookie.sequence);
        return answer;
    }

    // The requests for one window, sent together and answered together so that a list of windows
    // costs one round trip.
    struct Pending {
        xcb_window_t window = XCB_WINDOW_NONE;
        int which = 0; // the connection asked
        xcb_get_property_cookie_t wmClass, pid, netName, name, state, type, opacity, extents;
        xcb_get_window_attributes_cookie_t attributes;
        xcb_get_geometry_cookie_t geometry;
        xcb_translate_coordinates_cookie_t position;
        xcb_query_tree_cookie_t tree;
    };

    Pending request(xcb_window_t window, int which = 0)
    {
        xcb_connection_t* on = connectionAt(which);
        Pending p;
        p.window = window;
        p.which = which;
        p.wmClass = property(window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 256, which);
        p.pid = property(window, atoms.wmPid, XCB_ATOM_CARDINAL, 1, which);
        p.netName = property(window, atoms.wmName, atoms.utf8String, 256, which);
        p.name = property(window, XCB_ATOM_WM_NAME, XCB_ATOM_ANY, 256, which);
        p.state = property(window, atoms.wmState, XCB_ATOM_ATOM, 64, which);
        p.type = property(window, atoms.windowType, XCB_ATOM_ATOM, 64, which);
        p.opacity = property(window, atoms.opacity, XCB_ATOM_CARDINAL, 1, which);
        p.extents = property(window, atoms.frameExtents, XCB_ATOM_CARDINAL, 4, which);
        p.attributes = xcb_get_window_attributes(on, window);
        p.geometry = xcb_get_geometry(on, window);
        p.position = xcb_translate_coordinates(on, window, root, 0, 0);
        p.tree = xcb_query_tree(on, window);
        return p;
    }

    // Nothing when the window is gone (its attributes or geometry cannot be read). frame, when given,
    // receives the window's parent: the window manager's frame around it, or the root.
    std::optional<WindowListEntry> collect(const Pending& p, xcb_window_t* frame = nullptr)
    {
        WindowListEntry entry;
        entry.windowNumber = p.window;

        xcb_connection_t* on = connectionAt(p.which);
        if (const auto wmClass = bytes(reply(p.wmClass, p.which).get())) {
            // "instance\0class\0", Latin-1 as ICCCM strings are.
            const QList<QByteArray> parts = wmClass->split('\0');
            if (!parts.isEmpty())
                entry.ownerBundleID = QString::fromLatin1(parts.value(0));
            if (parts.size() > 1)
                entry.ownerName = QString::fromLatin1(parts.value(1));
        }
        if (const auto pid = cardinals(reply(p.pid, p.which).get()); !pid.empty())
            entry.ownerPID = static_cast<std::int32_t>(pid.front());

        const auto netName = reply(p.netName, p.which);
        const auto name = reply(p.name, p.which);
        if (const auto text = bytes(netName.get())) {
            entry.title = QString::fromUtf8(*text);
        } else if (const auto legacy = bytes(name.get())) {
            entry.title = name->type == atoms.utf8String ? QString::fromUtf8(*legacy) : QString::fromLatin1(*legacy);
        }

        const std::vector<std::uint32_t> states = cardinals(reply(p.state, p.which).get());
        const std::vector<std::uint32_t> types = cardinals(reply(p.type, p.which).get());
        const auto has = [](const std::vector<std::uint32_t>& list, xcb_atom_t atom) {
            return atom != XCB_ATOM_NONE && std::find(list.begin(), list.end(), atom) != list.end();
        };
        const bool hidden = has(states, atoms.stateHidden);
        int layer = 0;
        if (!types.empty() && !has(types, atoms.typeNormal) && !has(types, atoms.typeDialog))
            layer = has(types, atoms.typeDock) ? 20 : has(types, atoms.typeDesktop) ? -20 : 3;
        else if (has(states, atoms.stateAbove))
            layer = 3;
        else if (has(states, atoms.stateBelow))
            layer = -1;
        entry.layer = layer;

        if (const auto opacity = cardinals(reply(p.opacity, p.which).get()); !opacity.empty())
            entry.alpha = double(opacity.front()) / double(0xffffffffu);

        std::uint32_t left = 0, right = 0, top = 0, bottom = 0;
        if (const auto extents = cardinals(reply(p.extents, p.which).get()); extents.size() >= 4) {
            left = extents[0];
            right = extents[1];
            top = extents[2];
            bottom = extents[3];
        }

        xcb_generic_error_t* error = nullptr;
        const auto attributes = takeReply(xcb_get_window_attributes_reply(on, p.attributes, &error), error);
        const auto geometry = takeReply(xcb_get_geometry_reply(on, p.geometry, &error), error);
        const auto position = takeReply(xcb_translate_coordinates_reply(on, p.position, &error), error);
        const auto tree = takeReply(xcb_query_tree_reply(on, p.tree, &error), error);
        noteProcessed(p.which, p.tree.sequence);
        if (frame)
            *frame = tree ? tree->parent : xcb_window_t(XCB_WINDOW_NONE);
        if (!attributes || !geometry)
            return std::nullopt;

        entry.isOnScreen = attributes->map_state == XCB_MAP_STATE_VIEWABLE && !hidden;
        if (position) {
            const double border = geometry->border_width;
            entry.bounds =
                Rect(position->dst_x - border - left, position->dst_y - border - top,
                     geometry->width + 2 * border + left + right, geometry->height + 2 * border + top + bottom);
        }
        return entry;
    }

    // The client lists' requests; see clients().
    struct ClientListRequest {
        xcb_get_property_cookie_t stacking, plain;
    };

    ClientListRequest requestClients()
    {
        return {property(root, atoms.clientListStacking, XCB_ATOM_WINDOW, 4096),
                property(root, atoms.clientList, XCB_ATOM_WINDOW, 4096)};
    }

    xcb_get_property_cookie_t requestActive() { return property(root, atoms.activeWindow, XCB_ATOM_WINDOW, 1); }

    void takeActive(xcb_get_property_cookie_t cookie)
    {
        const std::vector<std::uint32_t> windows = cardinals(reply(cookie).get());
        active = windows.empty() ? xcb_window_t(XCB_WINDOW_NONE) : windows.front();
    }

    // Follows the compositing manager's selection changing hands, and reads the root's state (its
    // active window and client list) in the same round trip; the root's events, asked for before,
    // report every change after it. XFIXES takes requests right behind its version query, so
    // nothing waits for that answer.
    void followCompositorAndReadRoot()
    {
        const xcb_query_extension_reply_t* extension = xcb_get_extension_data(connection, &xcb_xfixes_id);
        const bool hasXfixes = extension && extension->present && compositorSelection != XCB_ATOM_NONE;
        xcb_xfixes_query_version_cookie_t version{};
        if (hasXfixes) {
            version = xcb_xfixes_query_version(connection, XCB_XFIXES_MAJOR_VERSION, XCB_XFIXES_MINOR_VERSION);
            xcb_xfixes_select_selection_input(connection, root, compositorSelection,
                                              XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER
                                                  | XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_WINDOW_DESTROY
                                                  | XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_CLIENT_CLOSE);
        }
        std::optional<xcb_get_selection_owner_cookie_t> owner;
        if (compositorSelection != XCB_ATOM_NONE)
            owner = xcb_get_selection_owner(connection, compositorSelection);
        const xcb_get_property_cookie_t activeCookie = requestActive();
        const ClientListRequest clientCookies = requestClients();

        if (hasXfixes) {
            xcb_generic_error_t* error = nullptr;
            if (takeReply(xcb_xfixes_query_version_reply(connection, version, &error), error))
                xfixesFirstEvent = extension->first_event;
        }
        if (owner) {
            xcb_generic_error_t* error = nullptr;
            const auto ownerReply = takeReply(xcb_get_selection_owner_reply(connection, *owner, &error), error);
            compositing = ownerReply && ownerReply->owner != XCB_WINDOW_NONE;
        }
        takeActive(activeCookie);
        applyClientList(clients(clientCookies));
    }

    std::optional<std::vector<xcb_window_t>> clients(const ClientListRequest& request)
    {
        const auto stacked = reply(request.stacking);
        const auto listed = reply(request.plain);
        if (stacked && stacked->type != XCB_ATOM_NONE) {
            // Bottom to top: the front window is the last.
            std::vector<std::uint32_t> windows = cardinals(stacked.get());
            std::reverse(windows.begin(), windows.end());
            return windows;
        }
        if (listed && listed->type != XCB_ATOM_NONE)
            return cardinals(listed.get());
        return std::nullopt;
    }

    // Whether a change of this property changes a description.
    bool isDescribed(xcb_atom_t atom) const
    {
        return atom == XCB_ATOM_WM_CLASS || atom == XCB_ATOM_WM_NAME || atom == atoms.wmPid || atom == atoms.wmName
            || atom == atoms.wmState || atom == atoms.windowType || atom == atoms.opacity || atom == atoms.frameExtents;
    }

    void markAllStale()
    {
        for (Description& description : descriptions) {
            description.current = false;
            description.markedAt = eventsApplied;
        }
    }

    void markStale(xcb_window_t window)
    {
        const auto found = descriptions.find(window);
        if (found != descriptions.end()) {
            found->current = false;
            found->markedAt = eventsApplied;
        }
        // The root's own events tell of the frames.
        if (const xcb_window_t inside = framed.value(window, XCB_WINDOW_NONE); inside != XCB_WINDOW_NONE)
            markStale(inside);
    }

    void describe(xcb_window_t window, Description description)
    {
        forget(window);
        if (description.frame != XCB_WINDOW_NONE && description.frame != root) {
            const std::lock_guard lock(receivedLock);
            framed.insert(description.frame, window);
        }
        descriptions.insert(window, std::move(description));
    }

    void forget(xcb_window_t window)
    {
        const auto found = descriptions.constFind(window);
        if (found == descriptions.constEnd())
            return;
        if (framed.value(found->frame, XCB_WINDOW_NONE) == window) {
            const std::lock_guard lock(receivedLock);
            framed.remove(found->frame);
        }
        descriptions.erase(found);
    }

    // What an event changes of the descriptions, the client list and the active window.
    void apply(const xcb_generic_event_t* event)
    {
        switch (event->response_type & ~0x80) {
        case XCB_PROPERTY_NOTIFY: {
            const auto* notify = reinterpret_cast<const xcb_property_notify_event_t*>(event);
            if (notify->window != root) {
                if (isDescribed(notify->atom))
                    markStale(notify->window);
            } else if (notify->atom == atoms.activeWindow) {
                active.reset();
            } else if (notify->atom == atoms.clientList || notify->atom == atoms.clientListStacking) {
                clientList.reset();
            } else if (notify->atom == atoms.currentDesktop || notify->atom == atoms.showingDesktop) {
                // A window manager may show and hide whole sets of windows by their frames alone,
                // which the clients' own event masks do not report.
                markAllStale();
            }
            break;
        }
        // Moves by the window manager come as synthetic configure notifications.
        case XCB_CONFIGURE_NOTIFY:
            markStale(reinterpret_cast<const xcb_configure_notify_event_t*>(event)->window);
            break;
        case XCB_MAP_NOTIFY:
            markStale(reinterpret_cast<const xcb_map_notify_event_t*>(event)->window);
            break;
        case XCB_UNMAP_NOTIFY:
            markStale(reinterpret_cast<const xcb_unmap_notify_event_t*>(event)->window);
            break;
        case XCB_REPARENT_NOTIFY:
            markStale(reinterpret_cast<const xcb_reparent_notify_event_t*>(event)->window);
            break;
        case XCB_GRAVITY_NOTIFY:
            markStale(reinterpret_cast<const xcb_gravity_notify_event_t*>(event)->window);
            break;
        case XCB_DESTROY_NOTIFY: {
            const xcb_window_t window = reinterpret_cast<const xcb_destroy_notify_event_t*>(event)->window;
            if (descriptions.contains(window))
                describe(window, Description{std::nullopt, true});
            break;
        }
        default:
            break;
        }
    }

    // A press or release of a pointer button, from the X input extension.
    bool isRawButtonEvent(const xcb_generic_event_t* event) const
    {
        const std::uint8_t opcode = xinputOpcode.load(std::memory_order_relaxed);
        if (opcode == 0 || (event->response_type & ~0x80) != XCB_GE_GENERIC)
            return false;
        const auto* generic = reinterpret_cast<const xcb_ge_generic_event_t*>(event);
        return generic->extension == opcode
            && (generic->event_type == XCB_INPUT_RAW_BUTTON_PRESS || generic->event_type == XCB_INPUT_RAW_BUTTON_RELEASE);
    }

    // Whether XInput 2.1 or later is there, asked once: the version must be announced before raw
    // events are asked for.
    bool hasRawButtonEvents()
    {
        if (!xinputAsked) {
            xinputAsked = true;
            const xcb_query_extension_reply_t* extension = xcb_get_extension_data(connection, &xcb_input_id);
            if (extension && extension->present) {
                xcb_generic_error_t* error = nullptr;
                const auto version = takeReply(
                    xcb_input_xi_query_version_reply(connection, xcb_input_xi_query_version(connection, 2, 2), &error),
                    error);
                if (version && (version->major_version > 2 || (version->major_version == 2 && version->minor_version >= 1)))
                    xinputOpcode = extension->major_opcode;
            }
        }
        return xinputOpcode != 0;
    }

    void selectRawButtons(bool select)
    {
        struct {
            xcb_input_event_mask_t head;
            std::uint32_t mask;
        } mask{{XCB_INPUT_DEVICE_ALL_MASTER, 1},
               select ? std::uint32_t(XCB_INPUT_XI_EVENT_MASK_RAW_BUTTON_PRESS | XCB_INPUT_XI_EVENT_MASK_RAW_BUTTON_RELEASE)
                      : 0u};
        xcb_input_xi_select_events(connection, root, 1, &mask.head);
    }

    // One round trip: whether the first button is down, after the server's own button mapping.
    bool queryPrimaryButton()
    {
        ++pointerQueries;
        xcb_generic_error_t* error = nullptr;
        const auto pointer =
            takeReply(xcb_query_pointer_reply(connection, xcb_query_pointer(connection, root), &error), error);
        return pointer && (pointer->mask & XCB_BUTTON_MASK_1);
    }

    // Whether processEvents sends a signal for the event. The atoms, the root and the extension's
    // numbers are set before the reader starts and never change after; the watched windows are the
    // reader's copy, under receivedLock.
    bool sendsSignal(const xcb_generic_event_t* event) const
    {
        const std::uint8_t type = event->response_type & ~0x80;
        switch (type) {
        case XCB_PROPERTY_NOTIFY: {
            const auto* notify = reinterpret_cast<const xcb_property_notify_event_t*>(event);
            return notify->window == root
                && (notify->atom == atoms.activeWindow || notify->atom == atoms.clientList
                    || notify->atom == atoms.clientListStacking || notify->atom == atoms.currentDesktop);
        }
        case XCB_CONFIGURE_NOTIFY:
            return watchedByReader.contains(reinterpret_cast<const xcb_configure_notify_event_t*>(event)->window);
        case XCB_UNMAP_NOTIFY:
            return watchedByReader.contains(reinterpret_cast<const xcb_unmap_notify_event_t*>(event)->window);
        case XCB_DESTROY_NOTIFY:
            return watchedByReader.contains(reinterpret_cast<const xcb_destroy_notify_event_t*>(event)->window);
        default:
            return (xfixesFirstEvent != 0 && type == xfixesFirstEvent + XCB_XFIXES_SELECTION_NOTIFY)
                || isRawButtonEvent(event);
        }
    }

    // Under receivedLock: moves what xcb holds now behind what was received before; whether the
    // main thread must hear of it now.
    // `fromOthers`, when given, tells whether the others' connection brought any.
    bool receive(bool* fromOthers = nullptr)
    {
        bool wake = false;
        const auto take = [&](xcb_connection_t* from, int which) {
            bool any = false;
            while (xcb_generic_event_t* raw = xcb_poll_for_event(from)) {
                any = true;
                // Errors (of requests no one waits for) are numbered too.
                noteProcessed(which, raw->full_sequence);
                wake = wake || sendsSignal(raw);
                received.push_back({XcbReply<xcb_generic_event_t>(raw), nullptr});
            }
            return any;
        };
        take(connection, 0);
        const bool othersBrought = others && take(others, 1);
        if (fromOthers)
            *fromOthers = othersBrought;
        return wake || received.size() >= batch || !usable();
    }

    // Takes what the connection has received, applying it at once and keeping it for its signals.
    // `readingNext`: the caller reads the changed windows itself right after.
    void takeEvents(bool readingNext = false)
    {
        std::deque<Received> taken;
        {
            const std::lock_guard lock(receivedLock);
            receive();
            std::vector<xcb_window_t> unseen;
            if (!readingNext && readAheadAsked >= 0 && reader.joinable())
                unseen = changedWindows(unexamined);
            taken.swap(received);
            unexamined = 0;
            // What this thread took from xcb itself, and what the reader took without reading it
            // ahead: the reader reads it ahead, in its place behind these events.
            if (!unseen.empty()) {
                auto readAhead = std::make_shared<ReadAhead>();
                readAhead->windows = std::move(unseen);
                asked.push_back(readAhead);
                received.push_back({nullptr, std::move(readAhead)});
                const std::uint64_t one = 1;
                [[maybe_unused]] const ssize_t written = ::write(readAheadAsked, &one, sizeof one);
                unexamined = received.size();
            }
        }
        completeHandovers();
        for (Received& item : taken) {
            if (item.event) {
                ++eventsApplied;
                apply(item.event.get());
                pendingEvents.push_back(std::move(item.event));
            } else if (item.readAhead) {
                unfinished.emplace_back(std::move(item.readAhead), eventsApplied);
            }
        }
        std::erase_if(unfinished, [this](const auto& readAhead) {
            if (!readAhead.first->ready.load(std::memory_order_acquire))
                return false;
            applyReadAhead(*readAhead.first, readAhead.second);
            return true;
        });
    }

    // The descriptions read ahead after the first `place` events, for the windows still marked by
    // those events alone: a later event, or a reading of its own, has made the rest newer.
    void applyReadAhead(ReadAhead& readAhead, std::uint64_t place)
    {
        for (auto& [window, description] : readAhead.read) {
            const auto found = descriptions.constFind(window);
            if (found != descriptions.constEnd() && !found->current && found->markedAt <= place)
                describe(window, std::move(description));
        }
    }

    // Under receivedLock: the listed windows whose descriptions the events from `first` on mark,
    // as far as the reader can tell them; empty when there are more than it reads ahead.
    std::vector<xcb_window_t> changedWindows(std::size_t first) const
    {
        QSet<xcb_window_t> changed;
        // A client's own events name it; the root's name frames the reader has seen around one.
        const auto add = [&](xcb_window_t event, xcb_window_t window) {
            if (const xcb_window_t inside = framed.value(window, XCB_WINDOW_NONE); inside != XCB_WINDOW_NONE)
                changed.insert(inside);
            else if (event != root && window != root)
                changed.insert(window);
        };
        for (std::size_t i = first; i < received.size(); ++i) {
            const xcb_generic_event_t* event = received[i].event.get();
            if (!event)
                continue;
            switch (event->response_type & ~0x80) {
            case XCB_PROPERTY_NOTIFY: {
                const auto* notify = reinterpret_cast<const xcb_property_notify_event_t*>(event);
                if (notify->window != root && isDescribed(notify->atom))
                    add(notify->window, notify->window);
                break;
            }
            case XCB_CONFIGURE_NOTIFY: {
                const auto* notify = reinterpret_cast<const xcb_configure_notify_event_t*>(event);
                add(notify->event, notify->window);
                break;
            }
            case XCB_MAP_NOTIFY: {
                const auto* notify = reinterpret_cast<const xcb_map_notify_event_t*>(event);
                add(notify->event, notify->window);
                break;
            }
            case XCB_UNMAP_NOTIFY: {
                const auto* notify = reinterpret_cast<const xcb_unmap_notify_event_t*>(event);
                add(notify->event, notify->window);
                break;
            }
            default:
                break;
            }
        }
        if (std::size_t(changed.size()) > readAheadLimit)
            return {};
        return {changed.begin(), changed.end()};
    }

    // On the reader's thread: takes the answers to a read-ahead's requests and hands them over.
    void takeAnswers(ReadAhead& readAhead, const std::vector<Pending>& pending)
    {
        std::vector<std::pair<xcb_window_t, Description>> read;
        read.reserve(pending.size());
        for (const Pending& p : pending) {
            xcb_window_t frame = XCB_WINDOW_NONE;
            auto entry = collect(p, &frame);
            read.emplace_back(p.window, Description{std::move(entry), true, frame});
        }
        windowsReadAhead += read.size();
        readAhead.read = std::move(read);
        readAhead.ready.store(true, std::memory_order_release);
    }

    // On the reader's thread: reads the windows in one round trip and hands them over.
    void readAheadNow(ReadAhead& readAhead, const std::vector<xcb_window_t>& windows)
    {
        std::vector<Pending> pending;
        pending.reserve(windows.size());
        for (const xcb_window_t window : windows)
            pending.push_back(request(window));
        takeAnswers(readAhead, pending);
    }

    // A server that has events to send while it answers a batch of requests (on a busy desktop)
    // sends the answers a few at a time, and a reader waiting on them wakes for each few. So a
    // read-ahead asks on the others' connection, whose socket the reader does not listen to
    // meanwhile, and takes the answers a moment later, once they have all come: none of them wakes
    // it. Reader's thread.
    struct InFlight {
        std::shared_ptr<ReadAhead> readAhead;
        std::vector<Pending> pending;
    };
    std::vector<InFlight> inFlight;

    void sendReadAhead(std::shared_ptr<ReadAhead> readAhead, const std::vector<xcb_window_t>& windows)
    {
        InFlight sent{std::move(readAhead), {}};
        sent.pending.reserve(windows.size());
        for (const xcb_window_t window : windows)
            sent.pending.push_back(request(window, 1));
        xcb_flush(others);
        inFlight.push_back(std::move(sent));
    }

    // Takes the answers to the read-aheads in flight; they come before anything taken after.
    void finishReadAhead()
    {
        const std::vector<InFlight> taken = std::exchange(inFlight, {});
        for (const InFlight& readAhead : taken)
            takeAnswers(*readAhead.readAhead, readAhead.pending);
    }

    // On the reader's thread: reads what the main thread asked for, at once or, `later`, in flight.
    void readAheadAskedFor(bool later = false)
    {
        std::vector<std::shared_ptr<ReadAhead>> taking;
        {
            const std::lock_guard lock(receivedLock);
            taking.swap(asked);
        }
        for (std::shared_ptr<ReadAhead>& readAhead : taking) {
            if (later && others)
                sendReadAhead(readAhead, readAhead->windows);
            else
                readAheadNow(*readAhead, readAhead->windows);
        }
    }

    // On the reader's thread, under receivedLock: whether events that no one has been asked to read
    // ahead wait in `received`.
    bool hasUnexamined() const { return unexamined < received.size(); }

    // On the reader's thread: takes what xcb holds without reading anything ahead; whether the main
    // thread must wake. `gathering`: events wait to have their windows read ahead.
    bool receiveGathering(bool* gathering)
    {
        const std::lock_guard lock(receivedLock);
        const bool wake = receive();
        *gathering = hasUnexamined();
        return wake;
    }

    // On the reader's thread, after events that wake no one: reads the windows they changed, so
    // that the main thread's next reading needs no round trip. Whether the main thread must wake.
    // `catchingUp`: until nothing more has come, what the main thread asked for included; else
    // once, its answers taken later (inFlight), and what comes in meanwhile gathers for the next
    // time (`gathering`). `fromOthers`: the others' connection brought events.
    bool receiveAndReadAhead(bool catchingUp, bool* gathering, bool* fromOthers)
    {
        finishReadAhead();
        bool wake = false;
        for (int round = 0; catchingUp || round < 1; ++round) {
            if (catchingUp)
                readAheadAskedFor();
            std::shared_ptr<ReadAhead> readAhead;
            std::vector<xcb_window_t> windows;
            {
                const std::lock_guard lock(receivedLock);
                bool brought = false;
                wake = receive(&brought) || wake;
                *fromOthers = *fromOthers || brought;
                if (wake)
                    return true;
                windows = changedWindows(unexamined);
                unexamined = received.size();
                if (windows.empty())
                    return false;
                readAhead = std::make_shared<ReadAhead>();
                received.push_back({nullptr, readAhead});
                unexamined = received.size();
            }
            if (!catchingUp && others) {
                sendReadAhead(std::move(readAhead), windows);
                return false;
            }
            readAheadNow(*readAhead, windows);
        }
        // What came in during the reading waits in the order it came for the next reading.
        const std::lock_guard lock(receivedLock);
        wake = receive();
        *gathering = hasUnexamined();
        return wake;
    }

    std::uint32_t select(xcb_connection_t* on, xcb_window_t window, std::uint32_t mask)
    {
        return xcb_change_window_attributes(on, window, XCB_CW_EVENT_MASK, &mask).sequence;
    }

    // What a connection that no longer hears of a window still asks of it: the root's own
    // properties stay with `connection`.
    std::uint32_t maskLeft(xcb_window_t window) const
    {
        return window == root ? std::uint32_t(XCB_EVENT_MASK_PROPERTY_CHANGE) : std::uint32_t(XCB_EVENT_MASK_NO_EVENT);
    }

    void cancelHandover(xcb_window_t window)
    {
        std::erase_if(handovers, [window](const Handover& handover) { return handover.window == window; });
    }

    // A listed window no one watches reports to the others' connection; `connection` keeps its
    // events until that connection has them. Also when `connection` has them already: asking again
    // changes nothing there.
    void selectAsOther(xcb_window_t window)
    {
        cancelHandover(window);
        select(connection, window, clientEventMask);
        if (others)
            handovers.push_back({window, true, select(others, window, clientEventMask)});
    }

    // A watched window reports to `connection`, so that its events wake the main thread at once;
    // the others' connection keeps them until then.
    void selectAsWatched(xcb_window_t window, std::optional<std::uint32_t> selected = std::nullopt)
    {
        cancelHandover(window);
        const std::uint32_t sequence = selected ? *selected : select(connection, window, clientEventMask);
        if (others)
            handovers.push_back({window, false, sequence});
    }

    // A window that reports to no one any more.
    void deselect(xcb_window_t window)
    {
        cancelHandover(window);
        select(connection, window, XCB_EVENT_MASK_NO_EVENT);
        if (others)
            select(others, window, XCB_EVENT_MASK_NO_EVENT);
    }

    // Main thread: each connection that has taken over a window's events lets the other go.
    void completeHandovers()
    {
        if (handovers.empty())
            return;
        const std::uint32_t done[2] = {processed[0].load(), processed[1].load()};
        bool sent[2] = {false, false};
        std::erase_if(handovers, [&](const Handover& handover) {
            if (!hasProcessed(done[handover.toOthers ? 1 : 0], handover.sequence))
                return false;
            select(handover.toOthers ? connection : others, handover.window, maskLeft(handover.window));
            sent[handover.toOthers ? 0 : 1] = true;
            return true;
        });
        if (sent[0])
            xcb_flush(connection);
        if (sent[1])
            xcb_flush(others);
    }

    void setWatched(std::uint32_t window, bool watch)
    {
        if (watch)
            watched.insert(window);
        else
            watched.remove(window);
        const std::lock_guard lock(receivedLock);
        if (watch)
            watchedByReader.insert(window);
        else
            watchedByReader.remove(window);
    }

    // Reads the client list when an event has changed it: a newly listed window is asked for its
    // events before its description is read, so that no change in between is missed; a window no
    // longer listed is forgotten.
    void updateClientList()
    {
        if (!clientList)
            applyClientList(clients(requestClients()));
    }

    void applyClientList(std::optional<std::vector<xcb_window_t>> list)
    {
        clientList = std::move(list);
        if (!clientList)
            return;
        QSet<xcb_window_t> listed(clientList->begin(), clientList->end());
        for (auto it = descriptions.begin(); it != descriptions.end();) {
            if (listed.contains(it.key())) {
                ++it;
                continue;
            }
            // A watched window keeps reporting to `connection` (and the others' connection lets
            // it go once that one has it).
            if (!watched.contains(it.key()))
                deselect(it.key());
            if (framed.value(it->frame, XCB_WINDOW_NONE) == it.key()) {
                const std::lock_guard lock(receivedLock);
                framed.remove(it->frame);
            }
            it = descriptions.erase(it);
        }
        for (const xcb_window_t window : *clientList) {
            if (descriptions.contains(window))
                continue;
            // `connection` asks first, so the reading below, on it, misses no change; a watched
            // window reports there already.
            if (!watched.contains(window))
                selectAsOther(window);
            // Read by this thread first: a read-ahead may have asked before the window's events did.
            descriptions.insert(
                window, Description{std::nullopt, false, XCB_WINDOW_NONE, std::numeric_limits<std::uint64_t>::max()});
        }
        if (others)
            xcb_flush(others);
    }

    // Reads again, in one round trip, every listed description that an event has marked.
    void readStaleDescriptions()
    {
        std::vector<Pending> stale;
        for (const xcb_window_t window : clientList.value_or(std::vector<xcb_window_t>{})) {
            if (!descriptions.value(window).current)
                stale.push_back(request(window));
        }
        for (const Pending& p : stale) {
            xcb_window_t frame = XCB_WINDOW_NONE;
            auto entry = collect(p, &frame);
            describe(p.window, Description{std::move(entry), true, frame});
            ++windowsRead;
        }
    }
};

X11WindowList::X11WindowList(const QByteArray& displayName, ScreenScales screenScales, QObject* parent)
    : X11WindowList(openConnection(displayName), std::move(screenScales), parent)
{ }

X11WindowList::X11WindowList(std::unique_ptr<Private> connected, ScreenScales screenScales, QObject* parent)
    : QObject(parent), d(std::move(connected))
{
    d->screens = std::move(screenScales);
    if (d->connection)
        startReader();
}

std::unique_ptr<X11WindowList::Private> X11WindowList::openConnection(const QByteArray& displayName)
{
    auto d = std::make_unique<Private>();
    const char* name = displayName.isEmpty() ? nullptr : displayName.constData();
    settleAuthorityFileName();
    // The others' connection is made meanwhile, so that its setup adds no wait of its own.
    std::future<xcb_connection_t*> othersConnecting =
        std::async(std::launch::async, [displayName] {
            return xcb_connect(displayName.isEmpty() ? nullptr : displayName.constData(), nullptr);
        });
    const auto takeOthers = [&othersConnecting]() -> xcb_connection_t* {
        xcb_connection_t* others = othersConnecting.get();
        if (!xcb_connection_has_error(others))
            return others;
        xcb_disconnect(others);
        return nullptr;
    };
    const auto fail = [&] {
        if (xcb_connection_t* others = takeOthers())
            xcb_disconnect(others);
        xcb_disconnect(d->connection);
        d->connection = nullptr;
        return std::move(d);
    };
    int screenNumber = 0;
    d->connection = xcb_connect(name, &screenNumber);
    if (xcb_connection_has_error(d->connection))
        return fail();
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(d->connection));
    for (int i = 0; i < screenNumber && screens.rem; ++i)
        xcb_screen_next(&screens);
    if (!screens.rem)
        return fail();
    d->root = screens.data->root;
    // Two round trips in all (each one a wait on the server, the launch's as well): the atoms with
    // the extension's presence, then the compositor and the root's state.
    xcb_prefetch_extension_data(d->connection, &xcb_xfixes_id);
    // Asked for now, so that following the pointer's buttons later waits on nothing but its version.
    xcb_prefetch_extension_data(d->connection, &xcb_input_id);
    d->internAtoms(screenNumber);
    d->others = takeOthers();

    // The root's properties, and its children's (the frames') moves, showing and hiding; the
    // latter go to the others' connection, this one keeping them until that one has them.
    const std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(d->connection, d->root, XCB_CW_EVENT_MASK, &mask);
    if (d->others) {
        d->handovers.push_back(
            {d->root, true, d->select(d->others, d->root, XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY)});
        xcb_flush(d->others);
    }
    d->followCompositorAndReadRoot();
    xcb_flush(d->connection);
    return d;
}

X11WindowList::~X11WindowList()
{
    if (d->reader.joinable()) {
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = ::write(d->stopReader, &one, sizeof one);
        d->reader.join();
    }
    if (d->stopReader >= 0)
        ::close(d->stopReader);
    if (d->readAheadAsked >= 0)
        ::close(d->readAheadAsked);
    if (d->connection)
        xcb_disconnect(d->connection);
    if (d->others)
        xcb_disconnect(d->others);
}

void X11WindowList::startReader()
{
    d->stopReader = ::eventfd(0, EFD_CLOEXEC);
    d->readAheadAsked = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (d->stopReader < 0) {
        // Without a thread the main thread reads when it reads the list; nothing is lost, only late.
        qWarning("X11WindowList: no eventfd: %s", std::strerror(errno));
        return;
    }
    d->reader = std::thread([this, d = d.get()] {
        using Clock = std::chrono::steady_clock;
        const int othersSocket = d->others ? xcb_get_file_descriptor(d->others) : -1;
        pollfd fds[4] = {{xcb_get_file_descriptor(d->connection), POLLIN, 0},
                         {d->stopReader, POLLIN, 0},
                         {d->readAheadAsked, POLLIN, 0},
                         {othersSocket, POLLIN, 0}};
        // When the events that woke no one, gathered meanwhile, have their windows read ahead, or
        // when the answers to a read-ahead are taken; and which of the two it is.
        std::optional<Clock::time_point> readAheadAt;
        enum class Awaiting { gathering, answers };
        Awaiting awaiting = Awaiting::gathering;
        // When the last gathering ended: other windows that change again soon after are on a busy
        // desktop, where they go on changing before anyone reads them. Their changes gather longer
        // there, while a lone change is read ahead soon, as the main thread may read the list at any
        // moment.
        std::optional<Clock::time_point> lastGatheringEnd;
        for (;;) {
            int timeout = -1;
            if (readAheadAt) {
                const auto left = std::chrono::ceil<std::chrono::milliseconds>(*readAheadAt - Clock::now());
                timeout = int(std::clamp<std::chrono::milliseconds::rep>(left.count(), 0, 60000));
            }
            // While a gathering is under way the others' events wait in their socket for its end:
            // however many bursts come meanwhile, they wake no one.
            fds[3].fd = readAheadAt ? -1 : othersSocket;
            if (::poll(fds, 4, timeout) < 0) {
                if (errno == EINTR)
                    continue;
                break;
            }
            if (fds[1].revents)
                break;
            if (fds[2].revents) {
                std::uint64_t asked = 0;
                [[maybe_unused]] const ssize_t read = ::read(d->readAheadAsked, &asked, sizeof asked);
                d->readAheadAskedFor(true);
            }
            const std::uint64_t catchUp = d->catchUpsAsked.load();
            const bool catchingUp = catchUp != d->catchUpsDone.load();
            // A round trip of its own on each connection, both on their way at once: every event the
            // server sent on either before its answers is then here.
            if (catchingUp) {
                const xcb_get_input_focus_cookie_t own = xcb_get_input_focus(d->connection);
                std::optional<xcb_get_input_focus_cookie_t> others;
                if (d->others)
                    others = xcb_get_input_focus(d->others);
                std::free(xcb_get_input_focus_reply(d->connection, own, nullptr));
                d->noteProcessed(0, own.sequence);
                if (others) {
                    std::free(xcb_get_input_focus_reply(d->others, *others, nullptr));
                    d->noteProcessed(1, others->sequence);
                }
            }
            // Each event on `connection` is looked at as it comes, so that one with a signal wakes
            // the main thread at once; the others' windows are read ahead together once they have
            // gathered a while, so a busy desktop costs this thread a round trip per gathering, not
            // one per event.
            bool wake = false;
            bool gathering = false;
            bool fromOthers = false;
            std::optional<Awaiting> ended;
            if (catchingUp || (readAheadAt && Clock::now() >= *readAheadAt)) {
                if (readAheadAt)
                    ended = awaiting;
                readAheadAt.reset();
                if (!catchingUp && ended == Awaiting::answers) {
                    // What came meanwhile gathers for the next read-ahead.
                    d->finishReadAhead();
                    wake = d->receiveGathering(&gathering);
                } else {
                    wake = d->receiveAndReadAhead(catchingUp, &gathering, &fromOthers);
                }
            } else {
                wake = d->receiveGathering(&gathering);
            }
            if (catchingUp)
                d->catchUpsDone.store(catchUp);
            const auto now = Clock::now();
            const std::chrono::milliseconds delay(d->readAheadDelay.load());
            if (ended && ended != Awaiting::answers)
                lastGatheringEnd = now;
            // Woken, the main thread takes what gathered and asks for its windows itself. Others'
            // events at the end of a gathering (or while its answers came) start the next one at
            // once, without waiting for their socket. A read-ahead's answers are taken a moment
            // after it asked, once they have all come.
            if (wake && d->inFlight.empty()) {
                readAheadAt.reset();
            } else if (!readAheadAt && !d->inFlight.empty()) {
                awaiting = Awaiting::answers;
                readAheadAt = now + std::max(delay / 10, std::chrono::milliseconds(1));
            } else if (!readAheadAt && (gathering || fromOthers)) {
                const bool busy = lastGatheringEnd && now - *lastGatheringEnd < delay * 5;
                awaiting = Awaiting::gathering;
                readAheadAt = now + (busy ? delay * 5 / 2 : delay);
            }
            const bool broken = (fds[0].revents | fds[3].revents) & (POLLERR | POLLHUP | POLLNVAL);
            if ((wake || broken) && !d->wakeQueued.exchange(true)) {
                ++d->wakeUps;
                QMetaObject::invokeMethod(this, &X11WindowList::processEvents, Qt::QueuedConnection);
            }
            if (broken)
                break;
        }
    });
    // Named, so that its wake-ups can be told apart from the main thread's.
    pthread_setname_np(d->reader.native_handle(), "x11-window-list");
}

struct X11WindowList::Prepared {
    std::future<std::unique_ptr<Private>> connection;
};

X11WindowList::Prepared& X11WindowList::prepared()
{
    static Prepared prepared;
    return prepared;
}

void X11WindowList::prepareShared()
{
    if (prepared().connection.valid())
        return;
    settleAuthorityFileName();
    prepared().connection = std::async(std::launch::async, [] { return openConnection({}); });
}

std::shared_ptr<X11WindowList> X11WindowList::shared()
{
    static std::weak_ptr<X11WindowList> cache;
    if (auto list = cache.lock())
        return list;
    std::shared_ptr<X11WindowList> list;
    if (prepared().connection.valid())
        list.reset(new X11WindowList(prepared().connection.get(), qtScreenScales));
    else
        list = std::make_shared<X11WindowList>();
    cache = list;
    return list;
}

bool X11WindowList::isConnected() const
{
    return d->usable();
}

std::optional<std::vector<WindowListEntry>> X11WindowList::allWindows()
{
    if (!d->usable())
        return std::nullopt;
    d->takeEvents(true);
    d->updateClientList();
    d->readStaleDescriptions();
    std::optional<std::vector<WindowListEntry>> entries;
    if (d->clientList) {
        const std::vector<ScreenScale> scales = d->currentScreens();
        entries.emplace();
        entries->reserve(d->clientList->size());
        for (const xcb_window_t window : *d->clientList) {
            if (auto entry = Private::inQtPixels(d->descriptions.value(window).entry, scales))
                entries->push_back(std::move(*entry));
        }
    }
    // What came in while reading marks what changed since, for the next reading.
    d->takeEvents();
    scheduleQueuedEvents();
    return entries;
}

std::optional<std::vector<WindowListEntry>> X11WindowList::onScreenWindows()
{
    auto entries = allWindows();
    if (!entries)
        return std::nullopt;
    std::erase_if(*entries, [](const WindowListEntry& entry) { return !entry.isOnScreen.value_or(false); });
    return entries;
}

std::optional<WindowListEntry> X11WindowList::describeWindow(std::uint32_t window)
{
    if (!d->usable() || window == XCB_WINDOW_NONE)
        return std::nullopt;
    // Always from the server: this follows a window while it moves.
    xcb_window_t frame = XCB_WINDOW_NONE;
    auto entry = d->collect(d->request(window), &frame);
    ++d->windowsRead;
    if (d->descriptions.contains(window))
        d->describe(window, Private::Description{entry, true, frame});
    // What came in meanwhile may have changed it again.
    d->takeEvents();
    scheduleQueuedEvents();
    return Private::inQtPixels(std::move(entry), d->currentScreens());
}

std::optional<WindowListEntry> X11WindowList::activeWindow()
{
    if (!d->usable())
        return std::nullopt;
    d->takeEvents();
    xcb_window_t active = d->active.value_or(XCB_WINDOW_NONE);
    if (!d->active) {
        d->takeActive(d->requestActive());
        active = *d->active;
        // What came in while reading marks what changed since, for the next reading.
        d->takeEvents();
    }
    if (active == XCB_WINDOW_NONE) {
        scheduleQueuedEvents();
        return std::nullopt;
    }
    const auto found = d->descriptions.constFind(active);
    if (found == d->descriptions.constEnd() || (!found->current && !d->clientList))
        return describeWindow(active);
    if (!found->current) {
        // A listed window: read with every other changed one, in the same round trip.
        d->readStaleDescriptions();
        d->takeEvents();
        scheduleQueuedEvents();
        return Private::inQtPixels(d->descriptions.value(active).entry, d->currentScreens());
    }
    scheduleQueuedEvents();
    return Private::inQtPixels(found->entry, d->currentScreens());
}

bool X11WindowList::isPrimaryButtonDown()
{
    if (!d->usable())
        return false;
    if (d->followingButtons)
        return d->primaryDown;
    const bool down = d->queryPrimaryButton();
    scheduleQueuedEvents();
    return down;
}

bool X11WindowList::followPointerButtons()
{
    if (!d->usable())
        return false;
    if (d->followingButtons)
        return true;
    if (!d->hasRawButtonEvents())
        return false;
    d->selectRawButtons(true);
    // The state now; every change after it comes as an event, as the server does the requests in order.
    d->primaryDown = d->queryPrimaryButton();
    d->followingButtons = true;
    scheduleQueuedEvents();
    return true;
}

void X11WindowList::stopFollowingPointerButtons()
{
    if (!d->followingButtons)
        return;
    d->followingButtons = false;
    if (!d->usable())
        return;
    d->selectRawButtons(false);
    xcb_flush(d->connection);
}

bool X11WindowList::isFollowingPointerButtons() const
{
    return d->followingButtons;
}

std::uint64_t X11WindowList::pointerQueries() const
{
    return d->pointerQueries;
}

bool X11WindowList::isCompositing() const
{
    return d->usable() && d->compositing;
}

std::uint64_t X11WindowList::windowsRead() const
{
    return d->windowsRead;
}

std::uint64_t X11WindowList::windowsReadAhead() const
{
    return d->windowsReadAhead;
}

std::uint64_t X11WindowList::wakeUps() const
{
    return d->wakeUps;
}

std::uint64_t X11WindowList::catchUpReader()
{
    if (!d->reader.joinable() || d->readAheadAsked < 0)
        return 0;
    const std::uint64_t ticket = ++d->catchUpsAsked;
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = ::write(d->readAheadAsked, &one, sizeof one);
    return ticket;
}

bool X11WindowList::hasReaderCaughtUp(std::uint64_t ticket) const
{
    return d->catchUpsDone.load() >= ticket;
}

void X11WindowList::setReadAheadDelay(int milliseconds)
{
    d->readAheadDelay = std::max(0, milliseconds);
}

bool X11WindowList::watchWindow(std::uint32_t window)
{
    if (!d->usable() || window == XCB_WINDOW_NONE)
        return false;
    // A listed window that exists reports its events already, asked for when it was listed: no
    // round trip, they only move to the connection read at once.
    if (const auto found = d->descriptions.constFind(window);
        found != d->descriptions.constEnd() && found->current && found->entry) {
        d->selectAsWatched(window);
        xcb_flush(d->connection);
        d->setWatched(window, true);
        return true;
    }
    // The listed windows' own mask already holds the structure events.
    const xcb_void_cookie_t cookie =
        xcb_change_window_attributes_checked(d->connection, window, XCB_CW_EVENT_MASK, &clientEventMask);
    xcb_generic_error_t* error = xcb_request_check(d->connection, cookie);
    scheduleQueuedEvents();
    if (error) {
        std::free(error);
        return false;
    }
    d->noteProcessed(0, cookie.sequence);
    if (d->descriptions.contains(window))
        d->selectAsWatched(window, cookie.sequence);
    d->setWatched(window, true);
    return true;
}

void X11WindowList::unwatchWindow(std::uint32_t window)
{
    if (!d->watched.contains(window))
        return;
    d->setWatched(window, false);
    if (!d->usable())
        return;
    // A listed window goes on reporting, to the others' connection; another no longer does. The
    // window may be gone already; the error that would bring is dropped with the other events.
    if (d->descriptions.contains(window))
        d->selectAsOther(window);
    else
        d->deselect(window);
    xcb_flush(d->connection);
    if (d->others)
        xcb_flush(d->others);
}

void X11WindowList::scheduleQueuedEvents()
{
    // Replies read from the socket can bring events with them that xcb keeps queued without the
    // socket becoming readable again; they are handled once the caller is done.
    if (d->drainScheduled)
        return;
    d->drainScheduled = true;
    QMetaObject::invokeMethod(this, &X11WindowList::processEvents, Qt::QueuedConnection);
}

void X11WindowList::processEvents()
{
    d->drainScheduled = false;
    d->wakeQueued = false;
    if (!d->usable())
        return;
    d->takeEvents();
    bool buttonsChanged = false;
    while (!d->pendingEvents.empty()) {
        // A signal's receiver may read the list again, which takes more events.
        const XcbReply<xcb_generic_event_t> event = std::move(d->pendingEvents.front());
        d->pendingEvents.pop_front();
        switch (event->response_type & ~0x80) {
        case XCB_PROPERTY_NOTIFY: {
            const auto* notify = reinterpret_cast<const xcb_property_notify_event_t*>(event.get());
            if (notify->window != d->root)
                break;
            if (notify->atom == d->atoms.activeWindow)
                emit activeWindowChanged();
            else if (notify->atom == d->atoms.clientList)
                emit clientListChanged();
            else if (notify->atom == d->atoms.clientListStacking)
                emit stackingOrderChanged();
            else if (notify->atom == d->atoms.currentDesktop)
                emit currentDesktopChanged();
            break;
        }
        case XCB_CONFIGURE_NOTIFY: {
            const auto* notify = reinterpret_cast<const xcb_configure_notify_event_t*>(event.get());
            if (d->watched.contains(notify->window))
                emit windowConfigured(notify->window);
            break;
        }
        case XCB_UNMAP_NOTIFY: {
            const auto* notify = reinterpret_cast<const xcb_unmap_notify_event_t*>(event.get());
            if (d->watched.contains(notify->window))
                emit windowUnmapped(notify->window);
            break;
        }
        case XCB_DESTROY_NOTIFY: {
            const auto* notify = reinterpret_cast<const xcb_destroy_notify_event_t*>(event.get());
            if (d->watched.contains(notify->window)) {
                d->setWatched(notify->window, false);
                emit windowDestroyed(notify->window);
            }
            break;
        }
        default:
            if (d->isRawButtonEvent(event.get())) {
                buttonsChanged = true;
                break;
            }
            if (d->xfixesFirstEvent != 0
                && (event->response_type & ~0x80) == d->xfixesFirstEvent + XCB_XFIXES_SELECTION_NOTIFY) {
                const auto* notify = reinterpret_cast<const xcb_xfixes_selection_notify_event_t*>(event.get());
                const bool owned = notify->subtype == XCB_XFIXES_SELECTION_EVENT_SET_SELECTION_OWNER
                    && notify->owner != XCB_WINDOW_NONE;
                if (notify->selection == d->compositorSelection && owned != d->compositing) {
                    d->compositing = owned;
                    emit compositingChanged();
                }
            }
            break;
        }
        if (!d->usable())
            break;
    }
    // A raw event names the button as the device numbers it, before the server's mapping (a
    // left-handed one, say): the state after it is asked for, once for what came together.
    if (buttonsChanged && d->followingButtons && d->usable()) {
        const bool down = d->queryPrimaryButton();
        scheduleQueuedEvents();
        if (down != d->primaryDown) {
            d->primaryDown = down;
            emit primaryButtonChanged(down);
        }
    }
}

} // namespace quorvel

#include "moc_X11WindowList.cpp"
