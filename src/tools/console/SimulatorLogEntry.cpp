/*
 * Turns one log line into an entry. The line is trimmed, then fed to a SAX reader that keeps a
 * handful of top-level fields and steps over everything nested. If the reader accepts the whole
 * text as an object, its fields are converted to Qt strings, a level and a time; if it refuses,
 * the trimmed text itself becomes the message. The reader's depth counter and current key decide
 * which values count.
 */
#include "tools/console/SimulatorLogEntry.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>
#include <string>

namespace quorvel {

namespace {

bool isAsciiSpace(unsigned char c)
{
    return c == ' ' || (c >= 0x09 && c <= 0x0D);
}

// The length of a Unicode space or line break (beyond ASCII) at the start of the text, else 0:
// U+0085, U+00A0, U+1680, U+2000…U+200A, U+2028, U+2029, U+202F, U+205F, U+3000.
std::size_t leadingWideSpace(std::string_view text)
{
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    // In UTF-8 these two characters take two bytes and the others three, so the size is checked
    // before each group of reads.
    if (text.size() >= 2 && byte(0) == 0xC2 && (byte(1) == 0x85 || byte(1) == 0xA0))
        return 2;
    if (text.size() < 3)
        return 0;
    const unsigned char a = byte(0), b = byte(1), c = byte(2);
    // The two bounds on c belong together: they cover U+2000 to U+200A, so that U+2003 (E2 80 83)
    // matches.
    const bool space = (a == 0xE1 && b == 0x9A && c == 0x80)
        || (a == 0xE2 && b == 0x80 && (c <= 0x8A || c == 0xA8 || c == 0xA9 || c == 0xAF) && c >= 0x80)
        || (a == 0xE2 && b == 0x81 && c == 0x9F) || (a == 0xE3 && b == 0x80 && c == 0x80);
    return space ? 3 : 0;
}

std::size_t trailingWideSpace(std::string_view text)
{
    // Testing the tail with the leading check is sound in UTF-8: C2, E1, E2 and E3 only ever start
    // a character, so a match cannot begin in the middle of another one.
    if (text.size() >= 2 && leadingWideSpace(text.substr(text.size() - 2)) == 2)
        return 2;
    if (text.size() >= 3 && leadingWideSpace(text.substr(text.size() - 3)) == 3)
        return 3;
    return 0;
}

// 4294967297 becomes 1, and 4294967295 becomes -1. Going through unsigned types makes the cut to
// 32 bits explicit.
std::int32_t int32Value(std::int64_t value)
{
    // As a 32-bit integer value of a number: the low 32 bits.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(value)));
}

std::int32_t int32Value(double value)
{
    // The fraction is dropped; values beyond the range stop at its ends.
    const double truncated = std::trunc(value);
    // The ends are handled before the cast, because converting an out-of-range double to an
    // integer is undefined behaviour. 1e10 gives 2147483647, while -3.9 gives -3.
    if (truncated >= static_cast<double>(std::numeric_limits<std::int32_t>::max()))
        return std::numeric_limits<std::int32_t>::max();
    if (truncated <= static_cast<double>(std::numeric_limits<std::int32_t>::min()))
        return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(truncated);
}

// Reads the top-level keys of one JSON object as it is parsed, without building a document.
// Anything but an object at the top stops the parse: such a line is a plain entry either way.
class EventFieldReader final : public nlohmann::json_sax<nlohmann::json> {
public:
    enum class Key { other, eventMessage, messageType, timestamp, processID, processImagePath, subsystem, category };

    // An unset field means that the key was absent or that its last value had the wrong type; an
    // empty string is still kept here and dealt with by parse().
    std::optional<std::string> eventMessage;
    std::optional<std::string> messageType;
    std::optional<std::string> timestamp;
    std::optional<std::int32_t> processID;
    std::optional<std::string> processImagePath;
    std::optional<std::string> subsystem;
    std::optional<std::string> category;

    bool null() override { return scalar(); }
    bool boolean(bool) override { return scalar(); }
    bool number_integer(number_integer_t value) override { return number(int32Value(value)); }
    bool number_unsigned(number_unsigned_t value) override
    {
        // The detour through a signed 64-bit value changes no bits, so large unsigned numbers are
        // cut to their low 32 bits like signed ones.
        return number(int32Value(static_cast<std::int64_t>(value)));
    }
    bool number_float(number_float_t value, const string_t&) override { return number(int32Value(value)); }
    bool string(string_t& value) override
    {
        // Depth 0 means that the string is the whole document. Returning false aborts the parse,
        // and the caller then treats the line as plain text.
        if (m_depth == 0)
            return false;
        if (m_depth == 1) {
            // Clearing first matters for a string under processID: no case below stores it, so an
            // earlier number must not survive.
            clearCurrent();
            switch (m_key) {
            case Key::eventMessage:
                eventMessage = std::move(value);
                break;
            case Key::messageType:
                messageType = std::move(value);
                break;
            case Key::timestamp:
                timestamp = std::move(value);
                break;
            case Key::processImagePath:
                processImagePath = std::move(value);
                break;
            case Key::subsystem:
                subsystem = std::move(value);
                break;
            case Key::category:
                category = std::move(value);
                break;
            case Key::processID:
            case Key::other:
                break;
            }
        }
        return true;
    }
    bool binary(binary_t&) override { return scalar(); }
    bool start_object(std::size_t) override
    {
        // An object as the value of a known key is a wrong type, so the field is cleared before
        // going deeper. The outermost object arrives at depth 0 and clears nothing.
        if (m_depth == 1)
            clearCurrent();
        ++m_depth;
        return true;
    }
    bool key(string_t& name) override
    {
        // Keys of nested objects are ignored, so {"subsystem":{"category":"x"}} sets neither
        // field. m_key keeps the outer key until the next one at depth 1.
        if (m_depth == 1)
            m_key = keyOf(name);
        return true;
    }
    bool end_object() override
    {
        --m_depth;
        return true;
    }
    bool start_array(std::size_t) override
    {
        if (m_depth == 0)
            return false;
        if (m_depth == 1)
            clearCurrent();
        ++m_depth;
        return true;
    }
    bool end_array() override
    {
        --m_depth;
        return true;
    }
    // Fields read before the error may already be set; parse() ignores them once sax_parse reports
    // failure.
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

private:
    static Key keyOf(const std::string& name)
    {
        if (name == "eventMessage")
            return Key::eventMessage;
        if (name == "messageType")
            return Key::messageType;
        if (name == "timestamp")
            return Key::timestamp;
        if (name == "processID")
            return Key::processID;
        if (name == "processImagePath")
            return Key::processImagePath;
        if (name == "subsystem")
            return Key::subsystem;
        if (name == "category")
            return Key::category;
        return Key::other;
    }

    // A value of the wrong type, or a repeated key, leaves the field as its last value says.
    void clearCurrent()
    {
        switch (m_key) {
        case Key::eventMessage:
            eventMessage.reset();
            break;
        case Key::messageType:
            messageType.reset();
            break;
        case Key::timestamp:
            timestamp.reset();
            break;
        case Key::processID:
            processID.reset();
            break;
        case Key::processImagePath:
            processImagePath.reset();
            break;
        case Key::subsystem:
            subsystem.reset();
            break;
        case Key::category:
            category.reset();
            break;
        case Key::other:
            break;
        }
    }
    bool scalar()
    {
        if (m_depth == 0)
            return false;
        if (m_depth == 1)
            clearCurrent();
        return true;
    }
    bool number(std::int32_t value)
    {
        if (m_depth == 0)
            return false;
        if (m_depth == 1) {
            clearCurrent();
            if (m_key == Key::processID)
                processID = value;
        }
        return true;
    }

    // The number of open objects and arrays. Only values met at depth 1 belong to the event
    // itself, and there m_key names the key they follow.
    int m_depth = 0;
    Key m_key = Key::other;
};

std::optional<QString> nonEmpty(const std::optional<std::string>& text)
{
    // Absent and empty both become no value, which keeps the entry's promise that these fields are
    // never empty.
    if (!text || text->empty())
        return std::nullopt;
    return QString::fromUtf8(text->data(), static_cast<qsizetype>(text->size()));
}

} // namespace

std::string_view trimmedLogLine(std::string_view line)
{
    // ASCII and wide spaces may alternate, so both are tried on each pass until neither matches.
    // Each pass removes at least one byte, so the loop ends, at the latest with an empty view. The
    // result points into the caller's text and must not outlive it.
    for (;;) {
        if (!line.empty() && isAsciiSpace(static_cast<unsigned char>(line.front())))
            line.remove_prefix(1);
        else if (const std::size_t wide = leadingWideSpace(line))
            line.remove_prefix(wide);
        else
            break;
    }
    for (;;) {
        if (!line.empty() && isAsciiSpace(static_cast<unsigned char>(line.back())))
            line.remove_suffix(1);
        else if (const std::size_t wide = trailingWideSpace(line))
            line.remove_suffix(wide);
        else
            break;
    }
    return line;
}

std::optional<QString> SimulatorLogEntry::processName() const
{
    if (!processImagePath || processImagePath->isEmpty())
        return std::nullopt;
    QStringView path(*processImagePath);
    // A trailing slash does not make the last component empty.
    while (path.size() > 1 && path.endsWith(u'/'))
        path.chop(1);
    // Without any slash this is -1, so the mid() below starts at 0 and returns the whole path.
    // "/usr/bin/log/" has become "/usr/bin/log" by now and gives "log".
    const qsizetype slash = path.lastIndexOf(u'/');
    if (path == u"/")
        return QStringLiteral("/");
    return path.mid(slash + 1).toString();
}

std::optional<SimulatorLogEntry> SimulatorLogEntry::parse(std::string_view line)
{
    const std::string_view trimmed = trimmedLogLine(line);
    if (trimmed.empty())
        return std::nullopt;

    SimulatorLogEntry entry;
    entry.id = QUuid::createUuid();
    entry.raw = QString::fromUtf8(trimmed.data(), static_cast<qsizetype>(trimmed.size()));

    EventFieldReader fields;
    // Text left over after the object also fails the parse, as does a truncated object, so such
    // lines are kept whole as plain entries without level, time or process.
    if (!nlohmann::json::sax_parse(trimmed.begin(), trimmed.end(), &fields)) {
        entry.message = entry.raw;
        return entry;
    }
    // Only emptiness counts: a message made of blanks is kept, and its blanks are not trimmed.
    if (!fields.eventMessage || fields.eventMessage->empty())
        return std::nullopt;
    entry.message = QString::fromUtf8(fields.eventMessage->data(), static_cast<qsizetype>(fields.eventMessage->size()));
    // An unknown level or an unreadable timestamp leaves just that field unset; the entry is still
    // returned.
    if (fields.messageType)
        entry.level = simulatorLogLevelFromMessageType(*fields.messageType);
    if (fields.timestamp)
        entry.timestamp = parseLogTimestamp(*fields.timestamp);
    entry.processID = fields.processID;
    entry.processImagePath = nonEmpty(fields.processImagePath);
    entry.subsystem = nonEmpty(fields.subsystem);
    entry.category = nonEmpty(fields.category);
    return entry;
}

} // namespace quorvel
