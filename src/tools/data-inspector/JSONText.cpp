/*
 * Turns JSON bytes into an nlohmann tree and a tree back into indented text. parse hands the
 * parser's events to a TreeBuilder, which puts each value straight into its place in the tree and
 * ends the parse on bad syntax, too much depth or a stop request. write walks a tree recursively
 * and fails on numbers and kinds of value that JSON cannot express.
 */
#include "tools/data-inspector/JSONText.h"

#include <nlohmann/json.hpp>

#include <array>
#include <charconv>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

namespace quorvel::JSONText {

namespace {

// Builds the document from the parser's events, only ever appending. (nlohmann's own callback
// parser, which a depth limit needs, walks the enclosing container's elements each time an object
// ends, so an array of objects took time quadratic in its length.)
class TreeBuilder {
public:
    using json = nlohmann::json;
    enum class Outcome { parsed, malformed, tooDeep, stopped };

    TreeBuilder(json& root, std::stop_token stop) : m_root(root), m_stop(std::move(stop)) { }

    Outcome outcome() const { return m_outcome; }
    const QString& message() const { return m_message; }

    // The bool each handler returns tells sax_parse whether to go on; false ends the parse at
    // once. add answers null only when mayGoOn refused the event.
    bool null() { return add(nullptr) != nullptr; }
    bool boolean(bool value) { return add(value) != nullptr; }
    bool number_integer(json::number_integer_t value) { return add(value) != nullptr; }
    bool number_unsigned(json::number_unsigned_t value) { return add(value) != nullptr; }
    bool number_float(json::number_float_t value, const json::string_t&) { return add(value) != nullptr; }
    bool string(json::string_t& value) { return add(std::move(value)) != nullptr; }
    bool binary(json::binary_t& value) { return add(json::binary(std::move(value))) != nullptr; }
    // The size argument goes unused: JSON text does not announce how many elements follow.
    bool start_object(std::size_t) { return open(json::value_t::object); }
    bool start_array(std::size_t) { return open(json::value_t::array); }
    bool end_object() { return close(); }
    bool end_array() { return close(); }
    bool key(json::string_t& key)
    {
        // The key makes an empty slot in the innermost object and m_element points at it; the next
        // event's value fills it.
        if (!mayGoOn())
            return false;
        // A repeated key keeps its place and takes the later value, as nlohmann's parser does.
        m_element = &(*m_open.back())[std::move(key)];
        return true;
    }
    bool parse_error(std::size_t, const std::string&, const json::exception& error)
    {
        // The parser does not call this after a handler has returned false, so an outcome of
        // tooDeep or stopped is not overwritten.
        m_outcome = Outcome::malformed;
        m_message = QString::fromUtf8(error.what());
        return false;
    }

private:
    // Past the deepest allowed level nothing more is taken: no value, key or container.
    bool mayGoOn()
    {
        // Counts the containers already open. Were the limit 2, [[[]]] would pass, since the third
        // opens with two open, but [[[1]]] would fail at the 1, with three open.
        if (m_open.size() > std::size_t(maximumDepth)) {
            m_outcome = Outcome::tooDeep;
            return false;
        }
        // The stop token is looked at once in 4096 events, so a document with fewer runs to its
        // end.
        if ((++m_events & 0xfff) == 0 && m_stop.stop_requested()) {
            m_outcome = Outcome::stopped;
            return false;
        }
        return true;
    }
    // Places a value by where the parser stands: with nothing open it becomes the root, in an
    // array it is appended, in an object it fills the slot of the last key. For {"a":[1]} the
    // object becomes the root, the array fills the slot of "a", and 1 is appended to the array.
    template <typename Value>
    json* add(Value&& value)
    {
        if (!mayGoOn())
            return nullptr;
        if (m_open.empty()) {
            m_root = json(std::forward<Value>(value));
            return &m_root;
        }
        json& parent = *m_open.back();
        if (parent.is_array()) {
            parent.emplace_back(std::forward<Value>(value));
            return &parent.back();
        }
        *m_element = json(std::forward<Value>(value));
        return m_element;
    }
    bool open(json::value_t kind)
    {
        // A json made from a value_t is an empty container of that kind, and its address in the
        // tree is what later events add to.
        json* container = add(kind);
        if (!container)
            return false;
        m_open.push_back(container);
        return true;
    }
    // Takes no part in the depth check, so an empty container just past the limit can still close.
    bool close()
    {
        m_open.pop_back();
        return true;
    }

    json& m_root;
    std::stop_token m_stop;
    // Only the last container grows. An outer array gets no new element while one of its elements
    // is open, so its storage does not move and these pointers stay valid.
    std::vector<json*> m_open; // the containers not yet closed, outermost first
    json* m_element = nullptr; // where the value after an object's key goes
    std::uint64_t m_events = 0;
    Outcome m_outcome = Outcome::parsed;
    QString m_message;
};

void appendString(std::string& out, const std::string& text)
{
    static constexpr char hex[] = "0123456789abcdef";
    out += '"';
    for (const char c : text) {
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        // An escaped slash is valid JSON and reads back as a plain one.
        case '/':
            out += "\\/";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\f':
            out += "\\f";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (static_cast<unsigned char>(c) < 0x20) {
                out += "\\u00";
                out += hex[(c >> 4) & 0xf];
                out += hex[c & 0xf];
            } else {
                out += c;
            }
        }
    }
    out += '"';
}

std::expected<void, QString> appendNumber(std::string& out, double value)
{
    if (!std::isfinite(value))
        return std::unexpected(QStringLiteral("JSON can't hold the number %1.")
                                   .arg(std::isnan(value) ? QStringLiteral("NaN")
                                            : value < 0   ? QStringLiteral("-infinity")
                                                          : QStringLiteral("infinity")));
    std::array<char, 64> buffer{};
    // Without a precision, to_chars gives the shortest digits that read back as the same double:
    // 0.1 stays "0.1", 2.0 gives "2" and needs the ".0" below, and 1e30 gives "1e+30", which
    // already has its "e".
    const auto [end, error] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    (void)error; // 64 characters hold every double
    const std::string text(buffer.data(), end);
    out += text;
    // "1" would read back as an integer.
    if (text.find_first_of(".e") == std::string::npos)
        out += ".0";
    return {};
}

void indent(std::string& out, int level)
{
    out += '\n';
    out.append(std::size_t(level) * 2, ' ');
}

// `level` is the depth of the line the value starts on: elements go one level deeper and the
// closing bracket returns to it. After a failure `out` holds a partial text, which write drops.
std::expected<void, QString> append(std::string& out, const nlohmann::json& value, int level)
{
    using T = nlohmann::json::value_t;
    switch (value.type()) {
    case T::null:
        out += "null";
        return {};
    case T::boolean:
        out += value.get<bool>() ? "true" : "false";
        return {};
    case T::number_integer:
        out += std::to_string(value.get<std::int64_t>());
        return {};
    case T::number_unsigned:
        out += std::to_string(value.get<std::uint64_t>());
        return {};
    case T::number_float:
        return appendNumber(out, value.get<double>());
    case T::string:
        appendString(out, value.get_ref<const std::string&>());
        return {};
    case T::array: {
        // An empty container stays on one line, without the line break that indent would put
        // between the brackets.
        if (value.empty()) {
            out += "[]";
            return {};
        }
        out += '[';
        bool first = true;
        for (const nlohmann::json& element : value) {
            if (!first)
                out += ',';
            first = false;
            indent(out, level + 1);
            if (auto appended = append(out, element, level + 1); !appended)
                return appended;
        }
        indent(out, level);
        out += ']';
        return {};
    }
    case T::object: {
        if (value.empty()) {
            out += "{}";
            return {};
        }
        out += '{';
        bool first = true;
        // The object's own order is its keys' byte order, which is code-point order in UTF-8.
        for (const auto& [key, element] : value.items()) {
            if (!first)
                out += ',';
            first = false;
            indent(out, level + 1);
            appendString(out, key);
            out += ": ";
            if (auto appended = append(out, element, level + 1); !appended)
                return appended;
        }
        indent(out, level);
        out += '}';
        return {};
    }
    case T::binary:
    case T::discarded:
        break;
    }
    return std::unexpected(QStringLiteral("The value has no JSON form."));
}

} // namespace

std::expected<nlohmann::json, QString> parse(const QByteArray& bytes, std::stop_token stop)
{
    nlohmann::json root;
    TreeBuilder builder(root, std::move(stop));
    // Anything but whitespace after the document's end also counts as an error. The builder fills
    // `root` in place, so a failed parse leaves a partial tree, which is dropped here.
    if (nlohmann::json::sax_parse(bytes.begin(), bytes.end(), &builder))
        return root;
    // Depth and stop requests end the parse without an error from the parser, so message() is
    // empty for them and the text is made here.
    if (builder.outcome() == TreeBuilder::Outcome::tooDeep)
        return std::unexpected(QStringLiteral("The document is nested more than %1 levels deep.").arg(maximumDepth));
    if (builder.outcome() == TreeBuilder::Outcome::stopped)
        return std::unexpected(QStringLiteral("Reading the document was stopped."));
    return std::unexpected(builder.message());
}

bool accepts(const QByteArray& bytes)
{
    // Checks syntax only, with no tree and no depth limit, so a document that parse refuses as too
    // deep can pass.
    return nlohmann::json::accept(bytes.begin(), bytes.end());
}

std::expected<QByteArray, QString> write(const nlohmann::json& value)
{
    std::string out;
    if (auto written = append(out, value, 0); !written)
        return std::unexpected(written.error());
    return QByteArray::fromStdString(out);
}

} // namespace quorvel::JSONText
