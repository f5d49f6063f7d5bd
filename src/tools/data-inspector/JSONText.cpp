#include "tools/data-inspector/JSONText.h"

#include <nlohmann/json.hpp>

#include <array>
#include <charconv>
#include <cmath>
#include <string>

namespace quorvel::JSONText {

namespace {

struct TooDeep { };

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

std::expected<nlohmann::json, QString> parse(const QByteArray& bytes)
{
    const auto tooDeep = [](int depth, nlohmann::json::parse_event_t, nlohmann::json&) {
        if (depth > maximumDepth)
            throw TooDeep{};
        return true;
    };
    try {
        return nlohmann::json::parse(bytes.begin(), bytes.end(), tooDeep);
    } catch (const nlohmann::json::exception& error) {
        return std::unexpected(QString::fromUtf8(error.what()));
    } catch (const TooDeep&) {
        return std::unexpected(QStringLiteral("The document is nested more than %1 levels deep.").arg(maximumDepth));
    }
}

bool accepts(const QByteArray& bytes)
{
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
