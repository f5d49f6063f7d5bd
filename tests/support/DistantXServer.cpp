/*
 * Stands between X clients and a real display, and makes that display seem far away. One thread,
 * in run, relays everything: it holds what a client sends for the given delay, but passes the
 * server's bytes back at once, so a round trip grows by one delay. Each connection is a Link,
 * whose AnswerScanner finds the answers in the server's stream; from them run counts round trips.
 * The listener is open before the thread starts, and the destructor joins the thread before it
 * closes the descriptors polled there.
 */
#include "DistantXServer.h"

#include <QList>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

namespace quorvel::test {

namespace {

using Clock = std::chrono::steady_clock;

// X servers on Linux listen on the abstract name "/tmp/.X11-unix/X<n>" too, and xcb tries it first.
sockaddr_un displayAddress(int number, bool abstract, socklen_t& length)
{
    // The zeroed address supplies both the leading zero byte of an abstract name and the final one
    // of a path.
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string path = "/tmp/.X11-unix/X" + std::to_string(number);
    const std::size_t offset = abstract ? 1 : 0;
    std::memcpy(address.sun_path + offset, path.data(), path.size());
    // An abstract name is exactly as long as stated, so no zero byte at its end may be counted.
    // For display 600 the path has 19 characters, and either form adds 20 to the offset: a zero
    // before it or a zero after it.
    length = socklen_t(offsetof(sockaddr_un, sun_path) + offset + path.size() + (abstract ? 0 : 1));
    return address;
}

int connectToDisplay(int number)
{
    for (const bool abstract : {true, false}) {
        const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        socklen_t length = 0;
        const sockaddr_un address = displayAddress(number, abstract, length);
        if (fd >= 0 && connect(fd, reinterpret_cast<const sockaddr*>(&address), length) == 0)
            return fd;
        if (fd >= 0)
            close(fd);
    }
    return -1;
}

bool writeAll(int fd, const char* data, std::size_t size)
{
    while (size > 0) {
        // A write may take only part of the data, so the loop goes on with the rest.
        const ssize_t written = write(fd, data, size);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        data += written;
        size -= std::size_t(written);
    }
    return true;
}

// Finds the answers in what the server sends a client: first the connection's setup, then
// messages of 32 bytes, replies and generic events longer by their length field.
class AnswerScanner {
public:
    // The client's byte order, from the first byte it sends.
    void setBigEndian(bool bigEndian) { m_bigEndian = bigEndian; }

    // How many answers begin in the bytes.
    int scan(const char* data, std::size_t size)
    {
        // A read can end anywhere in a message, so m_header and m_skip carry a half-seen header
        // and the body bytes still to pass over into the next call.
        int answers = 0;
        while (size > 0) {
            if (m_skip > 0) {
                const std::size_t skipped = std::size_t(std::min<std::uint64_t>(m_skip, size));
                m_skip -= skipped;
                data += skipped;
                size -= skipped;
                continue;
            }
            // The setup answer tells its length in its first 8 bytes; later messages have at least
            // 32.
            const std::size_t headerSize = m_setupSeen ? 32 : 8;
            const std::size_t taken = std::min(headerSize - m_header.size(), size);
            m_header.append(data, taken);
            data += taken;
            size -= taken;
            if (m_header.size() < headerSize)
                continue;
            const auto type = std::uint8_t(m_header[0]);
            if (!m_setupSeen) {
                m_setupSeen = true;
                // The length counts units of four bytes: 2 means that 8 more bytes follow the
                // header.
                m_skip = 4 * std::uint64_t(number(6, 2));
                ++answers;
            } else if (type == 0 || type == 1) { // an error or a reply
                m_skip = type == 1 ? 4 * std::uint64_t(number(4, 4)) : 0;
                // An error has no bytes beyond its 32 but answers a request just as a reply does.
                ++answers;
            } else if ((type & 0x7f) == 35) { // a generic event
                // The top bit only marks an event sent by another client, so it is masked off.
                // Events are skipped but not counted, since they answer no request.
                m_skip = 4 * std::uint64_t(number(4, 4));
            }
            m_header.clear();
        }
        return answers;
    }

private:
    // Reads the bytes from the most significant down. In little-endian order, 0x10 0x02 at offset
    // 6 is read from offset 7 first and gives 0x210, or 528.
    std::uint32_t number(std::size_t offset, std::size_t bytes) const
    {
        std::uint32_t value = 0;
        for (std::size_t i = 0; i < bytes; ++i) {
            const auto byte = std::uint8_t(m_header[offset + (m_bigEndian ? i : bytes - 1 - i)]);
            value = (value << 8) | byte;
        }
        return value;
    }

    bool m_bigEndian = false;
    bool m_setupSeen = false;
    std::string m_header;
    std::uint64_t m_skip = 0;
};

// One client's connection and the matching one to the real display. Both descriptors are closed
// together and set to -1, by which run knows a link that is finished.
struct Link {
    int client = -1;
    int server = -1;
    // What the client sent, each part with the time it may go on.
    std::deque<std::pair<Clock::time_point, std::string>> held;
    AnswerScanner answers;
    bool clientSent = false;
    // Whether an answer came since the client last sent: what it sends next starts a new round trip.
    bool answeredSinceSent = false;
    bool roundTripCounted = false;
    // When the client began the round trip under way.
    Clock::time_point sentAt;

    void close()
    {
        ::close(client);
        ::close(server);
        client = server = -1;
    }
};

} // namespace

DistantXServer::DistantXServer(const QByteArray& realDisplay, std::chrono::milliseconds delay) : m_delay(delay)
{
    // Keeps the display number alone: ":0.0" and ":0" both give 0, and a host before the colon is
    // dropped.
    const QByteArray number = realDisplay.mid(realDisplay.indexOf(':') + 1).split('.').value(0);
    bool ok = false;
    m_realDisplayNumber = number.toInt(&ok);
    if (!ok || pipe2(m_wake, O_CLOEXEC) != 0)
        return;
    // Takes the first number from 600 to 699 whose abstract name is free; bind fails on one
    // already in use.
    for (int candidate = 600; candidate < 700 && m_listener < 0; ++candidate) {
        const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        socklen_t length = 0;
        const sockaddr_un address = displayAddress(candidate, true, length);
        if (fd >= 0 && bind(fd, reinterpret_cast<const sockaddr*>(&address), length) == 0 && listen(fd, 4) == 0) {
            m_listener = fd;
            m_display = ":" + QByteArray::number(candidate);
        } else if (fd >= 0) {
            close(fd);
        }
    }
    if (m_listener >= 0)
        m_thread = std::thread([this] { run(); });
}

DistantXServer::~DistantXServer()
{
    if (m_thread.joinable()) {
        const char stop = 0;
        // The byte makes the pipe readable, which ends a poll that may have no timeout.
        [[maybe_unused]] const ssize_t written = write(m_wake[1], &stop, 1);
        m_thread.join();
    }
    for (const int fd : {m_listener, m_wake[0], m_wake[1]})
        if (fd >= 0)
            close(fd);
}

void DistantXServer::run()
{
    std::vector<Link> links;
    Clock::time_point lastCountedAnswer;
    char buffer[65536];
    for (;;) {
        const Clock::time_point now = Clock::now();
        int timeout = -1;
        for (const Link& link : links) {
            if (!link.held.empty()) {
                // Rounded up, so that poll does not return just before the part is due and spin.
                // The front part is the earliest of its link, as all wait equally long.
                const auto wait = std::chrono::ceil<std::chrono::milliseconds>(link.held.front().first - now);
                timeout = timeout < 0 ? int(std::max<std::int64_t>(0, wait.count()))
                                      : std::min(timeout, int(std::max<std::int64_t>(0, wait.count())));
            }
        }
        // The wake pipe and the listener come first, then two entries for each link: link i has
        // its client at 2 + 2i and its server right after.
        std::vector<pollfd> fds{{m_wake[0], POLLIN, 0}, {m_listener, POLLIN, 0}};
        for (const Link& link : links) {
            fds.push_back({link.client, POLLIN, 0});
            fds.push_back({link.server, POLLIN, 0});
        }
        if (poll(fds.data(), fds.size(), timeout) < 0 && errno != EINTR)
            return;
        if (fds[0].revents)
            break;
        if (fds[1].revents & POLLIN) {
            const int client = accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
            const int server = client >= 0 ? connectToDisplay(m_realDisplayNumber) : -1;
            if (server >= 0) {
                links.emplace_back();
                links.back().client = client;
                links.back().server = server;
            } else if (client >= 0) {
                close(client);
            }
        }
        // A link accepted just now has no entries in fds yet; the second condition leaves it for
        // the next round.
        for (std::size_t i = 0; i < links.size() && 2 + 2 * i + 1 < fds.size(); ++i) {
            Link& link = links[i];
            // Any event counts, not only readable data, so that a hang-up reaches read and closes
            // the link.
            if (fds[2 + 2 * i].revents) {
                const ssize_t got = read(link.client, buffer, sizeof buffer);
                if (got <= 0) {
                    link.close();
                } else {
                    // A client's very first byte tells its byte order, which the scanner needs
                    // before the server's setup answer arrives.
                    if (!link.clientSent)
                        link.answers.setBigEndian(buffer[0] == 'B');
                    // Parts sent in a row without an answer between them belong to one round trip,
                    // timed from the first.
                    if (!link.clientSent || link.answeredSinceSent) {
                        link.roundTripCounted = false;
                        link.sentAt = Clock::now();
                    }
                    link.clientSent = true;
                    link.answeredSinceSent = false;
                    link.held.emplace_back(Clock::now() + m_delay, std::string(buffer, std::size_t(got)));
                }
            }
            // The client's side may have closed the link just above, so the descriptor is checked
            // again.
            if (link.server >= 0 && fds[2 + 2 * i + 1].revents) {
                const ssize_t got = read(link.server, buffer, sizeof buffer);
                if (got <= 0 || !writeAll(link.client, buffer, std::size_t(got))) {
                    link.close();
                } else if (link.answers.scan(buffer, std::size_t(got)) > 0) {
                    link.answeredSinceSent = true;
                    if (!link.roundTripCounted) {
                        link.roundTripCounted = true;
                        // Begun before the last counted answer came, it was waited for with that one.
                        if (link.sentAt >= lastCountedAnswer) {
                            // Waits that overlap on several connections count once. If one sends
                            // at 0 ms and another at 5 ms, and the first is answered at 20 ms, an
                            // answer to the second at 22 ms adds nothing, because 5 is before 20.
                            ++m_roundTrips;
                            lastCountedAnswer = Clock::now();
                        }
                    }
                }
            }
        }
        for (Link& link : links) {
            // Parts leave in the order they came, and a failed write closes the link, which ends
            // the loop.
            while (link.server >= 0 && !link.held.empty() && link.held.front().first <= Clock::now()) {
                if (!writeAll(link.server, link.held.front().second.data(), link.held.front().second.size()))
                    link.close();
                else
                    link.held.pop_front();
            }
        }
        // Finished links go only now, since removing one earlier would shift the others away from
        // their entries in fds.
        std::erase_if(links, [](const Link& link) { return link.client < 0; });
    }
    for (Link& link : links)
        link.close();
}

} // namespace quorvel::test
