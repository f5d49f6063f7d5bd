// The Console's reading of a log child's output: bytes framed into lines in chunks of any size,
// each line parsed into an entry. Whatever the bytes, framing and parsing never fail.
//
// Built and run as the fuzz section of README.md shows.
#include "tools/console/SimulatorLogEntry.h"

#include "process/LineFramer.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

using namespace quorvel;

namespace {

bool isValidUtf8(const std::string& text)
{
    return QString::fromUtf8(text.data(), qsizetype(text.size())).toUtf8() == QByteArray::fromStdString(text);
}

void check(const std::string& line)
{
    if (line.find('\n') != std::string::npos || !isValidUtf8(line)
        || line.size() > 3 * LineFramer::maximumLineBytes + LineFramer::truncationMarker.size())
        __builtin_trap();
    const auto entry = SimulatorLogEntry::parse(line);
    if (!entry)
        return;
    // An entry always has a message and its trimmed line; its fields are never empty strings.
    if (entry->message.isEmpty() || entry->raw.isEmpty() || entry->raw != entry->raw.trimmed())
        __builtin_trap();
    if ((entry->processImagePath && entry->processImagePath->isEmpty())
        || (entry->subsystem && entry->subsystem->isEmpty()) || (entry->category && entry->category->isEmpty()))
        __builtin_trap();
}

// Frames the bytes in chunks whose sizes come from the seed; returns every line, the flush's last.
std::vector<std::string> frame(std::string_view bytes, std::uint8_t seed)
{
    LineFramer framer;
    std::vector<std::string> lines;
    std::size_t step = 1 + seed % 61;
    while (!bytes.empty()) {
        const std::size_t take = std::min(step, bytes.size());
        for (std::string& line : framer.append(bytes.substr(0, take)))
            lines.push_back(std::move(line));
        if (framer.pendingBytes().size() > LineFramer::maximumLineBytes
            || framer.pendingBytes().find('\n') != std::string::npos)
            __builtin_trap();
        bytes.remove_prefix(take);
        step = 1 + (step * 7 + seed) % 97;
    }
    if (auto last = framer.flush())
        lines.push_back(std::move(*last));
    if (framer.flush())
        __builtin_trap(); // a second flush gives nothing
    return lines;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    const std::vector<std::string> lines = frame(bytes, data[0]);
    for (const std::string& line : lines)
        check(line);
    // Lines shorter than the cut do not depend on how the pipe delivered them.
    if (bytes.size() <= LineFramer::maximumLineBytes && lines != frame(bytes, std::uint8_t(data[0] + 1)))
        __builtin_trap();
    return 0;
}
