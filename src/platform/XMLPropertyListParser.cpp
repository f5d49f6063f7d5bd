// The XML property list format, read in one pass in time linear in its size.
//
// It reads what libplist 2.2's reader read, the way it read it: the same tags, the same lenient
// numbers, base64 that skips what is not base64, a document type skipped whole (its entities are
// never defined, so a reference to one is an error), comments anywhere between tags and inside
// texts, CDATA inside texts, and nothing read past the end of the top value. Where libplist made
// a value out of malformed text, this reader refuses it: an entity that is not one of the five or
// a character, a "&" without its ";", a NUL byte, an integer below the smallest int64, a date that
// is not a full UTC date and time. Reals are read in the C locale, whatever the user's.

#include "XMLPropertyListParser.h"

#include "ReferenceDate.h"

#include <QDate>
#include <QTime>
#include <QTimeZone>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <locale.h>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorvel {

namespace {
namespace xmlreading {

PlistError malformed()
{
    return PlistError{QStringLiteral("The data is not a valid XML property list.")};
}

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// A part of an element's text: CDATA is taken as it is, the rest has its entities replaced.
struct TextPart {
    const char* begin;
    const char* end;
    bool cdata;
};

class XMLPropertyListReader {
public:
    explicit XMLPropertyListReader(QByteArrayView xml) : m_position(xml.data()), m_end(xml.data() + xml.size()) { }

    std::expected<PlistValue, PlistError> read()
    {
        if (std::memchr(m_position, '\0', std::size_t(m_end - m_position)))
            return std::unexpected(malformed());
        for (;;) {
            skipSpace();
            if (atEnd())
                break;
            const auto step = readMarkup();
            if (!step)
                return std::unexpected(step.error());
            if (*step == Step::finished)
                return std::move(*m_result);
        }
        // The end came inside an element, or before any value.
        return std::unexpected(malformed());
    }

private:
    enum class Step { goOn, finished };
    enum class Open { plist, dictionary, array };

    // An open dictionary or array, and the key it goes under in its parent dictionary.
    struct Container {
        PlistValue value;
        QString key;
    };

    bool atEnd() const { return m_position >= m_end; }

    void skipSpace()
    {
        while (m_position < m_end && isSpace(*m_position))
            ++m_position;
    }

    bool startsWith(const char* text) const
    {
        const std::size_t length = std::strlen(text);
        return std::size_t(m_end - m_position) >= length && std::memcmp(m_position, text, length) == 0;
    }

    // Moves past the next `terminator`; false when there is none.
    bool skipPast(const char* terminator)
    {
        const std::size_t length = std::strlen(terminator);
        const QByteArrayView rest(m_position, m_end - m_position);
        const qsizetype at = rest.indexOf(QByteArrayView(terminator, qsizetype(length)));
        if (at < 0)
            return false;
        m_position += at + qsizetype(length);
        return true;
    }

    // Moves to the first of `stops` outside double quotes; false at the end or an unclosed quote.
    bool skipToOneOf(const char* stops)
    {
        while (m_position < m_end) {
            if (*m_position == '"') {
                const void* close = std::memchr(m_position + 1, '"', std::size_t(m_end - m_position - 1));
                if (!close)
                    return false;
                m_position = static_cast<const char*>(close) + 1;
                continue;
            }
            if (std::strchr(stops, *m_position))
                return true;
            ++m_position;
        }
        return false;
    }

    // Moves past the next two-character `terminator` outside double quotes.
    bool skipPastOutsideQuotes(const char (&terminator)[3])
    {
        while (m_position < m_end) {
            if (*m_position == terminator[0] && m_position + 1 < m_end && m_position[1] == terminator[1]) {
                m_position += 2;
                return true;
            }
            if (*m_position == '"') {
                const void* close = std::memchr(m_position + 1, '"', std::size_t(m_end - m_position - 1));
                if (!close)
                    return false;
                m_position = static_cast<const char*>(close);
            }
            ++m_position;
        }
        return false;
    }

    // `m_position` is at a "<" between values.
    std::expected<Step, PlistError> readMarkup()
    {
        if (*m_position != '<' || ++m_position == m_end)
            return std::unexpected(malformed());
        if (*m_position == '?') {
            if (!skipPastOutsideQuotes("?>"))
                return std::unexpected(malformed());
            return Step::goOn;
        }
        if (*m_position == '!') {
            if (startsWith("!--")) {
                m_position += 3;
                if (!skipPast("-->"))
                    return std::unexpected(malformed());
                return Step::goOn;
            }
            if (startsWith("!DOCTYPE")) {
                m_position += 8;
                if (!skipDocumentType())
                    return std::unexpected(malformed());
                return Step::goOn;
            }
            return std::unexpected(malformed());
        }
        return readTag();
    }

    // Skipped whole, its internal subset too: nothing it declares is used.
    bool skipDocumentType()
    {
        if (!skipToOneOf("[>"))
            return false;
        if (*m_position == '>') {
            ++m_position;
            return true;
        }
        return skipPastOutsideQuotes("]>");
    }

    std::expected<Step, PlistError> readTag()
    {
        const char* const nameStart = m_position;
        while (m_position < m_end && !isSpace(*m_position) && *m_position != '<' && *m_position != '>')
            ++m_position;
        if (atEnd())
            return std::unexpected(malformed());
        QByteArrayView name(nameStart, m_position - nameStart);
        // Attributes are passed over.
        if (*m_position != '>' && (!skipToOneOf("<>") || *m_position != '>'))
            return std::unexpected(malformed());
        const bool empty = m_position[-1] == '/';
        if (empty && name.endsWith('/'))
            name.chop(1);
        ++m_position;

        if (name == "plist") {
            m_hasContent = false;
            if (empty)
                return std::unexpected(malformed());
            m_path.push_back(Open::plist);
            return Step::goOn;
        }
        if (name == "/plist") {
            if (!m_hasContent || m_path.empty() || m_path.back() != Open::plist)
                return std::unexpected(malformed());
            m_path.pop_back();
            return Step::goOn;
        }
        m_hasContent = true;
        if (name.startsWith('/'))
            return close(name.sliced(1));
        if (name == "dict" || name == "array")
            return open(name == "dict" ? Open::dictionary : Open::array, empty);

        // A key names the next value of a dictionary; anywhere else it is a string.
        const bool isKey = name == "key";
        if (isKey && !m_key && !m_containers.empty() && m_containers.back().value.dictionary()) {
            if (empty) // libplist refused an empty key written as one tag, not as two
                return std::unexpected(malformed());
            auto text = elementText(name, false);
            if (!text)
                return std::unexpected(text.error());
            m_key = decodedString(*text);
            if (!m_key)
                return std::unexpected(malformed());
            return Step::goOn;
        }
        auto value = scalar(name, empty, isKey);
        if (!value)
            return std::unexpected(value.error());
        return add(std::move(*value));
    }

    std::expected<PlistValue, PlistError> scalar(QByteArrayView name, bool empty, bool isKey)
    {
        if (name == "true" || name == "false") {
            if (!empty)
                if (auto text = elementText(name, true); !text)
                    return std::unexpected(text.error());
            return PlistValue(name == "true");
        }
        const bool isString = isKey || name == "string";
        if (!isString && name != "integer" && name != "real" && name != "data" && name != "date")
            return std::unexpected(malformed());
        std::vector<TextPart> parts;
        if (!empty) {
            auto text = elementText(name, !isString);
            if (!text)
                return std::unexpected(text.error());
            parts = std::move(*text);
        }
        if (isString) {
            std::optional<QString> text = decodedString(parts);
            if (!text)
                return std::unexpected(malformed());
            return PlistValue(std::move(*text));
        }
        const std::string raw = rawText(parts);
        if (name == "integer")
            return integer(raw);
        if (name == "real")
            return real(raw);
        if (name == "data")
            return PlistValue(base64(raw));
        return date(raw, empty);
    }

    std::expected<Step, PlistError> open(Open kind, bool empty)
    {
        PlistValue value = kind == Open::dictionary ? PlistValue(PlistDictionary()) : PlistValue(PlistArray());
        if (empty)
            return add(std::move(value));
        QString key;
        if (!m_containers.empty() && m_containers.back().value.dictionary()) {
            if (!m_key)
                return std::unexpected(malformed());
            key = std::move(*m_key);
        }
        m_key.reset();
        if (m_containers.size() >= std::size_t(kMaxPlistDepth))
            return std::unexpected(
                PlistError{QStringLiteral("The property list is nested more than %1 levels deep.").arg(kMaxPlistDepth)});
        m_containers.push_back(Container{std::move(value), std::move(key)});
        m_path.push_back(kind);
        return Step::goOn;
    }

    std::expected<Step, PlistError> close(QByteArrayView name)
    {
        m_key.reset(); // a key without its value is dropped
        const Open kind = name == "dict" ? Open::dictionary : Open::array;
        if ((name != "dict" && name != "array") || m_path.empty() || m_path.back() != kind)
            return std::unexpected(malformed());
        m_path.pop_back();
        Container closed = std::move(m_containers.back());
        m_containers.pop_back();
        if (m_containers.empty()) {
            // The top value is complete; whatever follows is not read.
            m_result = std::move(closed.value);
            return Step::finished;
        }
        attach(std::move(closed.value), std::move(closed.key));
        return Step::goOn;
    }

    // A value that is complete where it stands.
    std::expected<Step, PlistError> add(PlistValue value)
    {
        if (m_containers.empty()) {
            m_result = std::move(value);
            return Step::finished;
        }
        QString key;
        if (m_containers.back().value.dictionary()) {
            if (!m_key)
                return std::unexpected(malformed());
            key = std::move(*m_key);
        }
        m_key.reset();
        attach(std::move(value), std::move(key));
        return Step::goOn;
    }

    void attach(PlistValue value, QString key)
    {
        PlistValue& parent = m_containers.back().value;
        if (PlistArray* array = parent.array())
            array->push_back(std::move(value));
        else
            parent.dictionary()->insert(key, std::move(value));
    }

    // The text of the element whose start tag was just read, up to its end tag: comments are left
    // out, CDATA sections kept as they are; any other markup in it is an error.
    std::expected<std::vector<TextPart>, PlistError> elementText(QByteArrayView name, bool skipLeadingSpace)
    {
        if (skipLeadingSpace)
            skipSpace();
        std::vector<TextPart> parts;
        for (;;) {
            const char* const start = m_position;
            const void* found = std::memchr(m_position, '<', std::size_t(m_end - m_position));
            if (!found)
                return std::unexpected(malformed());
            m_position = static_cast<const char*>(found);
            if (m_position > start)
                parts.push_back(TextPart{start, m_position, false});
            ++m_position;
            if (startsWith("!--")) {
                m_position += 3;
                if (!skipPast("-->"))
                    return std::unexpected(malformed());
            } else if (startsWith("![CDATA[")) {
                m_position += 8;
                const char* const cdata = m_position;
                if (!skipPast("]]>"))
                    return std::unexpected(malformed());
                parts.push_back(TextPart{cdata, m_position - 3, true});
            } else if (startsWith("/")) {
                ++m_position;
                break;
            } else {
                return std::unexpected(malformed());
            }
        }
        if (std::size_t(m_end - m_position) <= std::size_t(name.size())
            || QByteArrayView(m_position, name.size()) != name)
            return std::unexpected(malformed());
        m_position += name.size();
        skipSpace();
        if (atEnd() || *m_position != '>')
            return std::unexpected(malformed());
        ++m_position;
        return parts;
    }

    static std::string rawText(const std::vector<TextPart>& parts)
    {
        std::string text;
        for (const TextPart& part : parts)
            text.append(part.begin, std::size_t(part.end - part.begin));
        return text;
    }

    // The text with the five named entities and character references replaced; nothing when it
    // holds another reference or a "&" without its ";".
    static std::optional<QString> decodedString(const std::vector<TextPart>& parts)
    {
        if (parts.size() == 1 && parts.front().cdata)
            return QString::fromUtf8(parts.front().begin, parts.front().end - parts.front().begin);
        QByteArray text;
        for (const TextPart& part : parts) {
            if (part.cdata) {
                text.append(part.begin, part.end - part.begin);
                continue;
            }
            const char* p = part.begin;
            while (p < part.end) {
                const char* ampersand = static_cast<const char*>(std::memchr(p, '&', std::size_t(part.end - p)));
                if (!ampersand) {
                    text.append(p, part.end - p);
                    break;
                }
                text.append(p, ampersand - p);
                const char* semicolon =
                    static_cast<const char*>(std::memchr(ampersand, ';', std::size_t(part.end - ampersand)));
                if (!semicolon || !appendEntity(text, QByteArrayView(ampersand + 1, semicolon - ampersand - 1)))
                    return std::nullopt;
                p = semicolon + 1;
            }
        }
        return QString::fromUtf8(text);
    }

    static bool appendEntity(QByteArray& text, QByteArrayView name)
    {
        static constexpr struct {
            const char* name;
            char character;
        } named[] = {{"amp", '&'}, {"lt", '<'}, {"gt", '>'}, {"apos", '\''}, {"quot", '"'}};
        for (const auto& entity : named) {
            if (name == entity.name) {
                text.append(entity.character);
                return true;
            }
        }
        if (!name.startsWith('#') || name.size() < 2)
            return false;
        const bool hexadecimal = name[1] == 'x' || name[1] == 'X';
        const QByteArrayView digits = name.sliced(hexadecimal ? 2 : 1);
        if (digits.isEmpty())
            return false;
        char32_t code = 0;
        for (const char c : digits) {
            int digit = -1;
            if (c >= '0' && c <= '9')
                digit = c - '0';
            else if (hexadecimal && c >= 'a' && c <= 'f')
                digit = c - 'a' + 10;
            else if (hexadecimal && c >= 'A' && c <= 'F')
                digit = c - 'A' + 10;
            if (digit < 0)
                return false;
            code = code * (hexadecimal ? 16 : 10) + char32_t(digit);
            if (code > 0x10FFFF)
                return false;
        }
        if (code == 0 || (code >= 0xD800 && code <= 0xDFFF))
            return false;
        if (code < 0x80) {
            text.append(char(code));
        } else if (code < 0x800) {
            text.append(char(0xC0 | (code >> 6)));
            text.append(char(0x80 | (code & 0x3F)));
        } else if (code < 0x10000) {
            text.append(char(0xE0 | (code >> 12)));
            text.append(char(0x80 | ((code >> 6) & 0x3F)));
            text.append(char(0x80 | (code & 0x3F)));
        } else {
            text.append(char(0xF0 | (code >> 18)));
            text.append(char(0x80 | ((code >> 12) & 0x3F)));
            text.append(char(0x80 | ((code >> 6) & 0x3F)));
            text.append(char(0x80 | (code & 0x3F)));
        }
        return true;
    }

    // As strtoull with base 0 reads it, after one sign of its own: "0x1F", "017", trailing text
    // ignored, nothing read as 0.
    static std::expected<PlistValue, PlistError> integer(const std::string& text)
    {
        const char* digits = text.c_str();
        const bool negative = *digits == '-';
        if (*digits == '-' || *digits == '+')
            ++digits;
        errno = 0;
        const unsigned long long magnitude = std::strtoull(digits, nullptr, 0);
        const auto largest = std::uint64_t(std::numeric_limits<std::int64_t>::max());
        if (errno == ERANGE || magnitude > largest + (negative ? 1 : 0))
            return std::unexpected(PlistError{QStringLiteral("The property list holds an integer too large to read.")});
        return PlistValue(negative ? std::int64_t(0 - std::uint64_t(magnitude)) : std::int64_t(magnitude));
    }

    // As strtod reads it in the C locale; nothing read as 0.
    static PlistValue real(const std::string& text)
    {
        static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
        return PlistValue(strtod_l(text.c_str(), nullptr, cLocale));
    }

    // Whitespace and other bytes that are no base64 digit are skipped; "=" pads a group of four,
    // and an incomplete last group is dropped.
    static QByteArray base64(const std::string& text)
    {
        QByteArray bytes;
        bytes.reserve(qsizetype(text.size() / 4 * 3));
        int group[4];
        int count = 0;
        for (const char c : text) {
            int value = -1;
            if (c >= 'A' && c <= 'Z')
                value = c - 'A';
            else if (c >= 'a' && c <= 'z')
                value = c - 'a' + 26;
            else if (c >= '0' && c <= '9')
                value = c - '0' + 52;
            else if (c == '+')
                value = 62;
            else if (c == '/')
                value = 63;
            else if (c == '=')
                value = -2;
            else
                continue;
            group[count++] = value;
            if (count < 4)
                continue;
            count = 0;
            if (group[0] >= 0 && group[1] >= 0)
                bytes.append(char(((group[0] << 2) | (group[1] >> 4)) & 0xFF));
            if (group[1] >= 0 && group[2] >= 0)
                bytes.append(char(((group[1] << 4) | (group[2] >> 2)) & 0xFF));
            if (group[2] >= 0 && group[3] >= 0)
                bytes.append(char(((group[2] << 6) | group[3]) & 0xFF));
        }
        return bytes;
    }

    // "YYYY-MM-DDTHH:MM:SSZ", a fraction of the second allowed and dropped. An empty element is
    // the reference date.
    static std::expected<PlistValue, PlistError> date(const std::string& text, bool empty)
    {
        if (empty)
            return PlistValue(PlistDate{ReferenceDate::date()});
        const PlistError unreadable{QStringLiteral("The property list holds a date that cannot be read.")};
        std::size_t end = text.size();
        while (end > 0 && isSpace(text[end - 1]))
            --end;
        const std::string_view value(text.data(), end);
        std::size_t at = 0;
        const auto number = [&](std::size_t length, char separator) -> std::optional<int> {
            int result = 0;
            for (std::size_t i = 0; i < length; ++i, ++at) {
                if (at >= value.size() || value[at] < '0' || value[at] > '9')
                    return std::nullopt;
                result = result * 10 + (value[at] - '0');
            }
            if (separator && (at >= value.size() || value[at++] != separator))
                return std::nullopt;
            return result;
        };
        const auto year = number(4, '-');
        const auto month = number(2, '-');
        const auto day = number(2, 'T');
        const auto hour = number(2, ':');
        const auto minute = number(2, ':');
        const auto second = number(2, 0);
        if (!year || !month || !day || !hour || !minute || !second)
            return std::unexpected(unreadable);
        if (at < value.size() && value[at] == '.') {
            ++at;
            const std::size_t digits = at;
            while (at < value.size() && value[at] >= '0' && value[at] <= '9')
                ++at;
            if (at == digits)
                return std::unexpected(unreadable);
        }
        if (at + 1 != value.size() || value[at] != 'Z')
            return std::unexpected(unreadable);
        const QDate calendarDay(*year, *month, *day);
        const QTime time(*hour, *minute, *second);
        if (!calendarDay.isValid() || !time.isValid())
            return std::unexpected(unreadable);
        // The range every writer can hold: 32-bit seconds from the reference date.
        const qint64 seconds = ReferenceDate::date().secsTo(QDateTime(calendarDay, time, QTimeZone::utc()));
        if (seconds <= std::numeric_limits<std::int32_t>::min() || seconds >= std::numeric_limits<std::int32_t>::max())
            return std::unexpected(
                PlistError{QStringLiteral("The property list holds a date outside the range it can hold.")});
        return PlistValue(PlistDate{ReferenceDate::date().addSecs(seconds)});
    }

    const char* m_position;
    const char* const m_end;
    // What is open, plist elements included, innermost last.
    std::vector<Open> m_path;
    std::vector<Container> m_containers;
    std::optional<QString> m_key;
    // Whether anything but plist elements came since the last <plist>.
    bool m_hasContent = false;
    std::optional<PlistValue> m_result;
};

} // namespace xmlreading
} // namespace

std::expected<PlistValue, PlistError> parseXmlPropertyList(QByteArrayView bytes, qsizetype maximumBytes)
{
    if (bytes.size() > maximumBytes)
        return std::unexpected(PlistError{QStringLiteral("The property list is too large to read.")});
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes = bytes.sliced(3);
    return xmlreading::XMLPropertyListReader(bytes).read();
}

} // namespace quorvel
