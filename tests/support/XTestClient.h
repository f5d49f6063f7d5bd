#pragma once

#include <QByteArray>

#include <xcb/xcb.h>

#include <cstdint>

namespace quorvel::test {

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
    // A plain window of another application (no process id), mapped at once.
    std::uint32_t createWindow(const QByteArray& instance, const QByteArray& className, int x, int y, int width,
                               int height);

private:
    xcb_atom_t atom(const char* name);
    void sendToRoot(std::uint32_t window, xcb_atom_t type, std::uint32_t d0, std::uint32_t d1 = 0);

    xcb_connection_t* m_connection = nullptr;
    xcb_window_t m_root = XCB_WINDOW_NONE;
};

} // namespace quorvel::test
