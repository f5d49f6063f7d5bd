/*
 * Turns the text into JSON by recursive descent, looking at one character at a time. An opening
 * brace or parenthesis starts an object or an array whose items are read by the same method, and
 * anything else is read as a string. For example, { a = 1; b = (x, y); } becomes
 * {"a":"1","b":["x","y"]}. One position moves forward through the text, and a syntax error at any
 * depth is passed up as an empty optional.
 */
#include "OldStylePlistReader.h"

#include <QString>

namespace quorvel::test {

namespace {

// The position is not put back after a failure, so an instance reads one document, once.
class Reader {
public:
    explicit Reader(const QString& text) : m_text(text) {}

    std::optional<nlohmann::ordered_json> document()
    {
        // The local variable hides the method of the same name, hence this->.
        auto value = this->value();
        skipBlanks();
        if (!value || m_pos != m_text.size())
            return std::nullopt;
        return value;
    }

private:
    void skipBlanks()
    {
        while (m_pos < m_text.size() && m_text[m_pos].isSpace())
            ++m_pos;
    }

    // Blanks stay skipped even when the character does not match, so callers can try one character
    // after another.
    bool take(QChar c)
    {
        skipBlanks();
        if (m_pos < m_text.size() && m_text[m_pos] == c) {
            ++m_pos;
            return true;
        }
        return false;
    }

    std::optional<QString> string()
    {
        skipBlanks();
        if (m_pos >= m_text.size())
            return std::nullopt;
        QString out;
        if (m_text[m_pos] != '"') {
            while (m_pos < m_text.size()
                   && (m_text[m_pos].isLetterOrNumber() || QStringLiteral("_$+/:.-").contains(m_text[m_pos])))
                out += m_text[m_pos++];
            // A bare string needs at least one character, while a quoted one may be empty.
            return out.isEmpty() ? std::nullopt : std::optional(out);
        }
        ++m_pos;
        while (m_pos < m_text.size() && m_text[m_pos] != '"') {
            QChar c = m_text[m_pos++];
            if (c == '\\' && m_pos < m_text.size()) {
                const QChar escaped = m_text[m_pos++];
                if (escaped == 'n')
                    c = '\n';
                else if (escaped == 't')
                    c = '\t';
                else if (escaped == 'r')
                    c = '\r';
                else if (escaped == 'U' && m_pos + 4 <= m_text.size()) {
                    // \U00e9 gives é. Four characters that are not a hexadecimal number give the
                    // null character, and with fewer than four left the U itself is kept.
                    c = QChar(m_text.mid(m_pos, 4).toUShort(nullptr, 16));
                    m_pos += 4;
                } else
                    c = escaped;
            }
            out += c;
        }
        if (m_pos >= m_text.size())
            return std::nullopt;
        ++m_pos;
        return out;
    }

    std::optional<nlohmann::ordered_json> value()
    {
        if (take('{')) {
            auto object = nlohmann::ordered_json::object();
            while (!take('}')) {
                const auto key = string();
                if (!key || !take('='))
                    return std::nullopt;
                auto item = value();
                // The semicolon is required after the last entry too.
                if (!item || !take(';'))
                    return std::nullopt;
                // A repeated key keeps its first place and takes the later value.
                object[key->toStdString()] = *item;
            }
            return object;
        }
        if (take('(')) {
            auto array = nlohmann::ordered_json::array();
            // The empty array is settled here, since the loop demands a value after each comma:
            // (a, ) is an error.
            if (take(')'))
                return array;
            do {
                auto item = value();
                if (!item)
                    return std::nullopt;
                array.push_back(*item);
            } while (take(','));
            if (!take(')'))
                return std::nullopt;
            return array;
        }
        const auto text = string();
        if (!text)
            return std::nullopt;
        return nlohmann::ordered_json(text->toStdString());
    }

    QString m_text;
    qsizetype m_pos = 0;
};

} // namespace

std::optional<nlohmann::ordered_json> readOldStylePlist(const QByteArray& text)
{
    return Reader(QString::fromUtf8(text)).document();
}

} // namespace quorvel::test
