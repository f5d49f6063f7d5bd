// The old-style (NeXTSTEP) text property list, as `simctl listapps` prints it.

#include "PropertyList.h"

#include <cstring>
#include <optional>

namespace quorvel {

namespace {

// Recursive descent over the bytes with one cursor, m_position, that moves forward only. A method
// that succeeds leaves the cursor just after what it read; one that fails records the error
// through failAt() or fail() and answers an empty optional or false, which its callers pass up to
// parse(). The parser only points into the caller's bytes, so these must outlive it, while the
// values it builds own their data. Cursor and error are never reset, so an object serves for one
// parse() call.
class TextPropertyListParser {
public:
    explicit TextPropertyListParser(const QByteArray& bytes)
        : m_begin(bytes.constData()), m_position(bytes.constData()), m_end(bytes.constData() + bytes.size())
    {
        // Only the cursor skips the byte order mark. m_begin stays at the true start, which does
        // not disturb the line numbers because the mark holds no newline.
        if (bytes.startsWith("\xEF\xBB\xBF"))
            m_position += 3;
    }

    // Turns the empty optional of a failed run into the error recorded on the way; the general
    // text is used only if none was recorded.
    std::expected<PlistValue, PlistError> parse()
    {
        auto result = parseTopLevel();
        if (!result)
            return std::unexpected(m_error.value_or(PlistError{QStringLiteral("The property list is not valid.")}));
        return std::move(*result);
    }

private:
    std::optional<PlistValue> parseTopLevel()
    {
        if (!skipSpaceAndComments())
            return std::nullopt;
        if (atEnd())
            return fail(QStringLiteral("The property list is empty."));
        // Noted before parseValue() moves the cursor. Only a string can turn out to be the first
        // key of a .strings file, and this also guarantees that value->string() below is not null.
        const bool startsWithString = isQuote(*m_position) || isBareCharacter(*m_position);
        auto value = parseValue();
        if (!value || !skipSpaceAndComments())
            return std::nullopt;
        if (startsWithString && !atEnd() && *m_position == '=') {
            // A .strings file: the top level is the inside of a dictionary.
            PlistDictionary dictionary;
            // With `a = 1;` the cursor stands on "=" here and "a" is handed over as the first key;
            // the result is a dictionary with "a" mapped to the string "1".
            if (!parseEntries(dictionary, std::nullopt, *value->string()))
                return std::nullopt;
            return PlistValue(std::move(dictionary));
        }
        if (!atEnd())
            return failHere(
                QStringLiteral("Unexpected %1 after the end of the property list").arg(describe(*m_position)));
        return value;
    }

    // Picks the reader by the first character. Numbers have no kind of their own here: `42` is
    // read as the string "42".
    std::optional<PlistValue> parseValue()
    {
        if (!skipSpaceAndComments())
            return std::nullopt;
        if (atEnd())
            return failHere(QStringLiteral("The property list ends where a value was expected"));
        const char c = *m_position;
        if (c == '{' || c == '(') {
            // Counts the containers open around the cursor and so bounds the recursion, which
            // deeply nested input could otherwise drive until the stack overflows. The count is
            // not lowered on this failure, which does no harm as the whole parse ends with it.
            if (++m_depth > kMaxPlistDepth)
                return failHere(
                    QStringLiteral("The property list is nested more than %1 levels deep").arg(kMaxPlistDepth));
            // parseEntries() and parseArray() expect the cursor just past the bracket and find the
            // bracket again at m_position - 1 for their error messages.
            ++m_position;
            std::optional<PlistValue> result;
            if (c == '{') {
                PlistDictionary dictionary;
                if (parseEntries(dictionary, '}', std::nullopt))
                    result = PlistValue(std::move(dictionary));
            } else {
                result = parseArray();
            }
            --m_depth;
            return result;
        }
        if (c == '<')
            return parseData();
        if (isQuote(c))
            return parseQuotedString();
        if (isBareCharacter(c))
            return parseBareString();
        return failHere(QStringLiteral("Unexpected %1 where a value was expected").arg(describe(c)));
    }

    // Reads "key = value;" pairs up to the closing brace, or to the end of the input when
    // `terminator` is empty. `firstKey` is a key the caller has already read.
    bool parseEntries(PlistDictionary& dictionary, std::optional<char> terminator, std::optional<QString> firstKey)
    {
        // Has a meaning only with a terminator: in a .strings file no bracket was read, and the
        // message that uses this position is not reached.
        const char* const opening = m_position - 1;
        for (;;) {
            QString key;
            if (firstKey) {
                // The exchange empties firstKey, so that the next round reads its key from the
                // input.
                key = *std::exchange(firstKey, std::nullopt);
            } else {
                if (!skipSpaceAndComments())
                    return false;
                if (atEnd()) {
                    if (!terminator)
                        return true;
                    failAt(opening, QStringLiteral("The dictionary that starts here is not closed"));
                    return false;
                }
                if (terminator && *m_position == *terminator) {
                    ++m_position;
                    return true;
                }
                const char c = *m_position;
                std::optional<PlistValue> keyValue;
                if (isQuote(c))
                    keyValue = parseQuotedString();
                else if (isBareCharacter(c))
                    keyValue = parseBareString();
                else
                    failHere(QStringLiteral("Unexpected %1 where a dictionary key was expected").arg(describe(c)));
                if (!keyValue)
                    return false;
                key = *keyValue->string();
            }
            if (!expect('=', QStringLiteral("Missing \"=\" after a dictionary key")))
                return false;
            auto value = parseValue();
            if (!value)
                return false;
            // The last pair needs its ";" too: `{a = 1}` is refused. A pair is stored only after
            // this check.
            if (!expect(';', QStringLiteral("Missing \";\" after a dictionary value")))
                return false;
            dictionary.insert(key, std::move(*value));
        }
    }

    // `()` gives an empty array and `(a, b,)` two items, but `(,)` fails because parseValue()
    // accepts no comma.
    std::optional<PlistValue> parseArray()
    {
        const char* const opening = m_position - 1;
        PlistArray array;
        for (;;) {
            if (!skipSpaceAndComments())
                return std::nullopt;
            if (atEnd())
                return failAt(opening, QStringLiteral("The array that starts here is not closed"));
            if (*m_position == ')') {
                ++m_position;
                return PlistValue(std::move(array));
            }
            auto item = parseValue();
            if (!item || !skipSpaceAndComments())
                return std::nullopt;
            array.push_back(std::move(*item));
            if (atEnd())
                return failAt(opening, QStringLiteral("The array that starts here is not closed"));
            if (*m_position == ',')
                ++m_position; // a comma before ")" is allowed
            else if (*m_position != ')')
                return failHere(QStringLiteral("Missing \",\" or \")\" after an array item"));
        }
    }

    // Two digits make a byte: `high` holds the first until the second arrives, and -1 means that
    // none is waiting. In `<0f A1>` the digits 0 and 15 give 0x0F, then 10 and 1 give 0xA1. Space
    // may stand anywhere, even inside a pair; comments may not. `<>` is empty data.
    std::optional<PlistValue> parseData()
    {
        const char* const opening = m_position;
        ++m_position;
        QByteArray bytes;
        int high = -1;
        for (;;) {
            if (atEnd())
                return failAt(opening, QStringLiteral("The data that starts here is not closed"));
            const char c = *m_position;
            if (c == '>') {
                if (high >= 0)
                    return failHere(QStringLiteral("Data holds an odd number of hexadecimal digits"));
                ++m_position;
                return PlistValue(std::move(bytes));
            }
            if (isSpace(c)) {
                ++m_position;
                continue;
            }
            const int digit = hexValue(c);
            if (digit < 0)
                return failHere(QStringLiteral("Unexpected %1 in data").arg(describe(c)));
            if (high < 0) {
                high = digit;
            } else {
                bytes.append(char((high << 4) | digit));
                high = -1;
            }
            ++m_position;
        }
    }

    // The caller has checked the first character, so the string is never empty. Comments are not
    // looked for inside it: `a//b` is read whole, since "/" is a bare character. Bare characters
    // are all ASCII, so Latin-1 decodes them exactly.
    std::optional<PlistValue> parseBareString()
    {
        const char* start = m_position;
        while (!atEnd() && isBareCharacter(*m_position))
            ++m_position;
        return PlistValue(QString::fromLatin1(start, m_position - start));
    }

    // Copies the stretches between escapes as whole runs. A run is cut only at a quote or a
    // backslash, ASCII bytes that never occur inside a multi-byte UTF-8 character, so valid text
    // is not split within a character. The other kind of quote is ordinary text: `"it's"` is one
    // string.
    std::optional<PlistValue> parseQuotedString()
    {
        const char* const opening = m_position;
        const char quote = *m_position++;
        QString result;
        const char* run = m_position; // start of bytes copied as they are
        auto flushRun = [&](const char* upTo) {
            if (upTo > run)
                result += QString::fromUtf8(run, upTo - run);
        };
        while (!atEnd()) {
            const char c = *m_position;
            if (c == quote) {
                flushRun(m_position);
                ++m_position;
                return PlistValue(std::move(result));
            }
            if (c != '\\') {
                ++m_position;
                continue;
            }
            flushRun(m_position);
            ++m_position;
            // A backslash as the very last byte leaves the string unclosed.
            if (atEnd())
                break;
            const auto escaped = static_cast<unsigned char>(*m_position);
            if (escaped >= 0x80) {
                // Not an escape we know: keep the (multi-byte) character itself.
                run = m_position;
                // The cursor stays on the character: the next round sees neither quote nor
                // backslash and moves on, so only the backslash is dropped.
                continue;
            }
            ++m_position;
            result += QChar(escapedCharacter(char(escaped)));
            run = m_position;
        }
        return failAt(opening, QStringLiteral("The quoted string that starts here is not closed"));
    }

    // The character after a backslash has been consumed; reads any further digits.
    char16_t escapedCharacter(char c)
    {
        switch (c) {
        case 'a':
            return u'\a';
        case 'b':
            return u'\b';
        case 'f':
            return u'\f';
        case 'n':
            return u'\n';
        case 'r':
            return u'\r';
        case 't':
            return u'\t';
        case 'v':
            return u'\v';
        case 'U': {
            // Up to four hex digits: one UTF-16 code unit; pairs of them make surrogate pairs.
            char16_t unit = 0;
            // `\U00e9` gives U+00E9. Reading stops after the fourth digit, so the last 1 of
            // `\U00e91` is plain text, or sooner at a character that is no hex digit.
            for (int i = 0; i < 4 && !atEnd() && hexValue(*m_position) >= 0; ++i)
                unit = char16_t((unit << 4) | hexValue(*m_position++));
            return unit;
        }
        default:
            break;
        }
        if (c >= '0' && c <= '7') {
            // Up to three octal digits, one byte; bytes above 0x7F are taken as Latin-1.
            unsigned value = unsigned(c - '0');
            // `\101` goes from 1 to 8 to 65, the letter A. Three digits can reach 511, so the mask
            // keeps the low byte: `\777` gives 0xFF.
            for (int i = 0; i < 2 && !atEnd() && *m_position >= '0' && *m_position <= '7'; ++i)
                value = (value << 3) | unsigned(*m_position++ - '0');
            return char16_t(value & 0xFF);
        }
        return char16_t(c); // \" \\ \' and unknown escapes stand for the character itself
    }

    // Returns false (with the error set) only for an unclosed /* comment.
    bool skipSpaceAndComments()
    {
        // Goes round until neither space nor a comment comes next, as the two may alternate.
        while (!atEnd()) {
            const char c = *m_position;
            if (isSpace(c)) {
                ++m_position;
            } else if (c == '/' && m_end - m_position >= 2 && m_position[1] == '/') {
                const void* newline = std::memchr(m_position, '\n', std::size_t(m_end - m_position));
                // A line comment without a newline runs to the end of the input and is no error.
                m_position = newline ? static_cast<const char*>(newline) + 1 : m_end;
            } else if (c == '/' && m_end - m_position >= 2 && m_position[1] == '*') {
                const char* opening = m_position;
                const char* close = nullptr;
                for (const char* p = m_position + 2; p + 1 < m_end; ++p) {
                    if (p[0] == '*' && p[1] == '/') {
                        close = p;
                        break;
                    }
                }
                if (!close) {
                    failAt(opening, QStringLiteral("The comment that starts here is not closed"));
                    return false;
                }
                m_position = close + 2;
            } else {
                // A lone "/" gets here too and is left to be read as the start of a bare string.
                break;
            }
        }
        return true;
    }

    // Space and comments are passed before the check, so a ";" missing at the end of one line is
    // reported on the line of the next token.
    bool expect(char wanted, const QString& message)
    {
        if (!skipSpaceAndComments())
            return false;
        if (atEnd() || *m_position != wanted) {
            failHere(message);
            return false;
        }
        ++m_position;
        return true;
    }

    bool atEnd() const { return m_position >= m_end; }

    static bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }
    static bool isQuote(char c) { return c == '"' || c == '\''; }
    static bool isBareCharacter(char c)
    {
        // A string with any other character in it, such as a space or "@", has to be quoted.
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '$'
            || c == '/' || c == ':' || c == '.' || c == '-' || c == '+';
    }
    static int hexValue(char c)
    {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    }
    static QString describe(char c)
    {
        const auto byte = static_cast<unsigned char>(c);
        // Space, control characters and bytes from 0x7F up would be unreadable in quotes, so they
        // are given in hex: a newline becomes "byte 0x0a".
        if (byte > 0x20 && byte < 0x7F)
            return QStringLiteral("\"%1\"").arg(QChar(byte));
        return QStringLiteral("byte 0x%1").arg(byte, 2, 16, QChar(u'0'));
    }

    // Counts the newlines before `at`: after two of them the answer is 3. It walks from the start
    // of the input, but failAt() asks for it only for the first error.
    int lineAt(const char* at) const
    {
        int line = 1;
        for (const char* p = m_begin; p < at && p < m_end; ++p)
            line += *p == '\n';
        return line;
    }

    // The first error is kept and later ones are ignored. Answering nullopt lets a method with an
    // optional result record the error and return in one statement; the methods that answer bool
    // call this and then return false.
    std::nullopt_t failAt(const char* at, const QString& what)
    {
        if (!m_error)
            m_error = PlistError{QStringLiteral("%1 on line %2.").arg(what).arg(lineAt(at))};
        return std::nullopt;
    }
    std::nullopt_t failHere(const QString& what) { return failAt(m_position, what); }
    std::nullopt_t fail(const QString& message)
    {
        if (!m_error)
            m_error = PlistError{message};
        return std::nullopt;
    }

    const char* m_begin;
    const char* m_position;
    const char* m_end;
    int m_depth = 0;
    std::optional<PlistError> m_error;
};

} // namespace

std::expected<PlistValue, PlistError> parseTextPropertyList(const QByteArray& bytes)
{
    // The parser lives only within this call, so its pointers into `bytes` stay valid.
    return TextPropertyListParser(bytes).parse();
}

} // namespace quorvel
