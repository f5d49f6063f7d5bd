#include "process/LineFramer.h"

#include <cstdint>
#include <cstring>

namespace quorvel {

namespace {

constexpr std::string_view replacement = "\xEF\xBF\xBD";

// The length of the ASCII run at the start, eight bytes at a time.
std::size_t asciiPrefix(const unsigned char* bytes, std::size_t size)
{
    std::size_t i = 0;
    for (; i + 8 <= size; i += 8) {
        std::uint64_t word;
        std::memcpy(&word, bytes + i, 8);
        if (word & 0x8080808080808080ull)
            break;
    }
    while (i < size && bytes[i] < 0x80)
        ++i;
    return i;
}

} // namespace

void appendUtf8WithRepair(std::string& out, std::string_view text)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t size = text.size();
    std::size_t i = 0;
    std::size_t copied = 0; // bytes before i that are valid and not yet copied start here
    while (i < size) {
        i += asciiPrefix(bytes + i, size - i);
        if (i >= size)
            break;
        const unsigned char lead = bytes[i];
        int need = 0;
        unsigned char low = 0x80;
        unsigned char high = 0xBF;
        if (lead >= 0xC2 && lead <= 0xDF) {
            need = 1;
        } else if (lead == 0xE0) {
            need = 2;
            low = 0xA0;
        } else if ((lead >= 0xE1 && lead <= 0xEC) || lead == 0xEE || lead == 0xEF) {
            need = 2;
        } else if (lead == 0xED) {
            need = 2;
            high = 0x9F; // no surrogates
        } else if (lead == 0xF0) {
            need = 3;
            low = 0x90;
        } else if (lead >= 0xF1 && lead <= 0xF3) {
            need = 3;
        } else if (lead == 0xF4) {
            need = 3;
            high = 0x8F; // nothing above U+10FFFF
        }
        std::size_t next = i + 1;
        bool valid = need > 0;
        for (int k = 0; valid && k < need; ++k) {
            if (next >= size || bytes[next] < low || bytes[next] > high) {
                valid = false;
                break;
            }
            low = 0x80;
            high = 0xBF;
            ++next;
        }
        if (valid) {
            i = next;
            continue;
        }
        // One replacement for the lead byte and the continuation bytes that fitted it.
        out.append(text.data() + copied, i - copied);
        out.append(replacement);
        i = next;
        copied = i;
    }
    out.append(text.data() + copied, size - copied);
}

std::string decodeUtf8WithRepair(std::string_view bytes)
{
    std::string out;
    out.reserve(bytes.size());
    appendUtf8WithRepair(out, bytes);
    return out;
}

std::vector<std::string> LineFramer::append(std::string_view chunk)
{
    std::vector<std::string> lines;
    if (chunk.empty())
        return lines;
    std::size_t start = 0;
    const void* found = std::memchr(chunk.data(), '\n', chunk.size());
    if (found) {
        // The first line finishes what was pending; the others come straight from the chunk.
        const auto end = static_cast<std::size_t>(static_cast<const char*>(found) - chunk.data());
        // Joined before decoding: a character may be split between the chunks.
        m_pending.append(chunk.substr(0, end));
        lines.push_back(decodeUtf8WithRepair(m_pending));
        m_pending.clear();
        start = end + 1;
        while (start < chunk.size()) {
            const void* next = std::memchr(chunk.data() + start, '\n', chunk.size() - start);
            if (!next)
                break;
            const auto lineEnd = static_cast<std::size_t>(static_cast<const char*>(next) - chunk.data());
            lines.push_back(decodeUtf8WithRepair(chunk.substr(start, lineEnd - start)));
            start = lineEnd + 1;
        }
    }
    m_pending.append(chunk.substr(start));
    if (m_pending.size() > maximumLineBytes) {
        // What has arrived beyond the cut is dropped; the rest of the line comes as a line of its own.
        std::string cut = decodeUtf8WithRepair(std::string_view(m_pending).substr(0, maximumLineBytes));
        cut.append(truncationMarker);
        lines.push_back(std::move(cut));
        m_pending.clear();
        m_pending.shrink_to_fit();
    }
    return lines;
}

std::optional<std::string> LineFramer::flush()
{
    if (m_pending.empty())
        return std::nullopt;
    std::string rest = decodeUtf8WithRepair(m_pending);
    m_pending.clear();
    return rest;
}

} // namespace quorvel
