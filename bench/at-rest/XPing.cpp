// An X client that asks windows whether their program still answers, as a window manager does:
// every 10 ms it sends each window named on the command line a _NET_WM_PING and waits for the
// program to send it back to the root window. A Qt program answers on its GUI thread, between two
// turns of its event loop, so the time to the answer is how long that thread kept the window
// waiting: a stall shows as the longest answer.
//
//   bench-x-ping [--interval MS] WINDOW...
//
// Runs until its standard input ends, then waits up to a second for the answers still due. Prints
// one line per ping, "WINDOW SENT ANSWERED" (CLOCK_MONOTONIC nanoseconds; ANSWERED is 0 for a ping
// never answered), so that the caller slices the pings by its own clock.
#include <xcb/xcb.h>

#include <poll.h>
#include <time.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

std::int64_t now()
{
    timespec time{};
    clock_gettime(CLOCK_MONOTONIC, &time);
    return std::int64_t(time.tv_sec) * 1'000'000'000 + time.tv_nsec;
}

xcb_atom_t atom(xcb_connection_t* connection, const char* name)
{
    xcb_intern_atom_reply_t* reply =
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, std::uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t value = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return value;
}

} // namespace

int main(int argc, char** argv)
{
    int intervalMs = 10;
    std::vector<xcb_window_t> windows;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--interval" && i + 1 < argc)
            intervalMs = std::max(1, std::atoi(argv[++i]));
        else
            windows.push_back(xcb_window_t(std::strtoul(argv[i], nullptr, 0)));
    }
    if (windows.empty()) {
        std::fprintf(stderr, "usage: bench-x-ping [--interval MS] WINDOW...\n");
        return 2;
    }
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection)) {
        std::fprintf(stderr, "bench-x-ping: no X connection\n");
        return 1;
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    const xcb_atom_t protocols = atom(connection, "WM_PROTOCOLS");
    const xcb_atom_t ping = atom(connection, "_NET_WM_PING");
    // Qt sends its answers to the root for the listeners of its structure (a window manager also
    // hears of them by its redirection, which only one client may hold).
    const std::uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    xcb_change_window_attributes(connection, root, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(connection);

    // Each ping carries its number where a window manager puts its timestamp.
    std::uint32_t next = 1;
    std::map<std::uint32_t, std::pair<xcb_window_t, std::int64_t>> due;
    std::vector<std::string> lines;
    const auto take = [&] {
        while (xcb_generic_event_t* event = xcb_poll_for_event(connection)) {
            if ((event->response_type & ~0x80) == XCB_CLIENT_MESSAGE) {
                const auto* message = reinterpret_cast<const xcb_client_message_event_t*>(event);
                if (message->type == protocols && message->data.data32[0] == ping) {
                    const auto found = due.find(message->data.data32[1]);
                    if (found != due.end()) {
                        lines.push_back(std::to_string(found->second.first) + ' ' + std::to_string(found->second.second)
                                        + ' ' + std::to_string(now()));
                        due.erase(found);
                    }
                }
            }
            std::free(event);
        }
    };

    bool inputOpen = true;
    std::int64_t nextPing = now();
    std::int64_t endBy = 0;
    while (inputOpen || (!due.empty() && now() < endBy)) {
        if (inputOpen && now() >= nextPing) {
            for (const xcb_window_t window : windows) {
                xcb_client_message_event_t event{};
                event.response_type = XCB_CLIENT_MESSAGE;
                event.format = 32;
                event.window = window;
                event.type = protocols;
                event.data.data32[0] = ping;
                event.data.data32[1] = next;
                event.data.data32[2] = window;
                due[next++] = {window, now()};
                xcb_send_event(connection, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&event));
            }
            xcb_flush(connection);
            nextPing += std::int64_t(intervalMs) * 1'000'000;
        }
        pollfd fds[2] = {{xcb_get_file_descriptor(connection), POLLIN, 0}, {inputOpen ? 0 : -1, POLLIN, 0}};
        const std::int64_t until = inputOpen ? nextPing : endBy;
        const int timeout = int(std::max<std::int64_t>(0, (until - now()) / 1'000'000));
        if (::poll(fds, 2, timeout) < 0)
            continue;
        if (fds[1].revents) {
            char buffer[256];
            if (::read(0, buffer, sizeof buffer) <= 0) {
                inputOpen = false;
                endBy = now() + 1'000'000'000;
            }
        }
        take();
        if (xcb_connection_has_error(connection))
            break;
    }
    for (const auto& [number, sent] : due)
        lines.push_back(std::to_string(sent.first) + ' ' + std::to_string(sent.second) + " 0");
    for (const std::string& line : lines)
        std::printf("%s\n", line.c_str());
    xcb_disconnect(connection);
    return 0;
}
