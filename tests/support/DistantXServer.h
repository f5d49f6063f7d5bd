#pragma once

#include <QByteArray>

#include <atomic>
#include <chrono>
#include <thread>

namespace quorvel::test {

// An X server as far away as a remote desktop's: a display of its own that passes every byte to a
// real server, holding what clients send for `delay` before passing it on. Each round trip a client
// waits for then costs at least `delay`; the server counts them, so that a test need not read them
// off the clock.
class DistantXServer {
public:
    DistantXServer(const QByteArray& realDisplay, std::chrono::milliseconds delay);
    ~DistantXServer();
    DistantXServer(const DistantXServer&) = delete;
    DistantXServer& operator=(const DistantXServer&) = delete;

    bool isListening() const { return m_listener >= 0; }
    // ":N", for xcb_connect.
    const QByteArray& display() const { return m_display; }
    // The round trips clients waited for so far: a client sent, an answer (the connection's setup,
    // a reply or an error) came back, and only then the client sent again. What a client sends
    // before the answers to what it sent earlier arrive goes in the same round trip, and so does
    // what another connection sent while that round trip was under way: a program waits once for
    // round trips on two connections at the same time.
    int roundTrips() const { return m_roundTrips; }

private:
    void run();

    int m_realDisplayNumber = -1;
    std::chrono::milliseconds m_delay;
    QByteArray m_display;
    int m_listener = -1;
    int m_wake[2] = {-1, -1};
    std::atomic<int> m_roundTrips = 0;
    std::thread m_thread;
};

} // namespace quorvel::test
