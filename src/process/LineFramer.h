#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorvel {

// UTF-8 with every ill-formed sequence (each maximal subpart) replaced by U+FFFD; never fails.
std::string decodeUtf8WithRepair(std::string_view bytes);
// Appends the repaired text to `out`.
void appendUtf8WithRepair(std::string& out, std::string_view bytes);

// Cuts the bytes of one pipe into text lines at line feeds. Lines are decoded only once they are
// complete, as valid UTF-8; a carriage return before the line feed stays. A line that grows past
// maximumLineBytes without a line feed is cut there with a marker, and the rest of it, up to the
// next line feed, becomes a line of its own. Not thread-safe: one framer per pipe, fed by one
// reader.
class LineFramer {
public:
    static constexpr std::size_t maximumLineBytes = 1'000'000;
    // " …[truncated: oversized line]"
    static constexpr std::string_view truncationMarker = " \xE2\x80\xA6[truncated: oversized line]";

    // The complete lines that this chunk finishes, in order.
    std::vector<std::string> append(std::string_view chunk);
    // What is left, as a final line; nothing when nothing is pending. Used once the pipe has ended.
    std::optional<std::string> flush();

    const std::string& pendingBytes() const { return m_pending; }

private:
    std::string m_pending; // never holds a line feed
};

} // namespace quorvel
