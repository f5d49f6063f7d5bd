/*
 * Prints a JSON value as an old-style property list. writeValue walks objects and arrays
 * recursively, passing the depth for indentation and appending to one string, while keys and
 * scalars go through quoted, which leaves plain words bare.
 */
#include "OldStylePlist.h"

#include "Text.h"

#include <cstdio>

namespace quorvel::standin {

namespace {

bool isPlainWord(const std::string& text)
{
    // Empty text has to be quoted, or nothing would stand after the equals sign.
    if (text.empty())
        return false;
    for (const char u : text) {
        const bool plain = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_'
                           || u == '$';
        if (!plain)
            return false;
    }
    return true;
}

std::string escaped(char16_t unit)
{
    char text[8];
    // Backslash, U, four digits and the terminator take 7 of the 8 bytes.
    std::snprintf(text, sizeof text, "\\U%04x", static_cast<unsigned>(unit));
    return text;
}

std::string quoted(const std::string& text)
{
    if (isPlainWord(text))
        return text;
    std::string out = "\"";
    // A character beyond U+FFFF becomes two escapes: U+1F600 gives \Ud83d\Ude00.
    for (const char16_t u : Text::utf16(text)) { // the real tool escapes each UTF-16 unit
        switch (u) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\t': out += "\\t"; break;
        case '\r': out += "\\r"; break;
        default:
            if (u < 0x20 || u > 0x7E)
                out += escaped(u);
            else
                out += char(u);
        }
    }
    return out + "\"";
}

std::string scalar(const nlohmann::ordered_json& value)
{
    // Strings are handled before dump(), which would add JSON quotes of its own.
    if (value.is_string())
        return quoted(value.get<std::string>());
    if (value.is_boolean())
        return value.get<bool>() ? "1" : "0";
    if (value.is_null())
        return quoted(std::string());
    // 42 stays bare, but 1.5 and -5 are quoted because of the dot and the minus.
    return quoted(value.dump());
}

void writeValue(const nlohmann::ordered_json& value, int depth, std::string& out)
{
    const std::string indent(4 * depth, ' ');
    const std::string inner(4 * (depth + 1), ' ');
    if (value.is_object()) {
        out += "{\n";
        for (const auto& [key, item] : value.items()) {
            out += inner + quoted(key) + " = ";
            // At the top level a nested dictionary under A is written as four spaces, "A = ", four
            // more spaces and the brace; its closing brace is indented by four.
            if (item.is_structured())
                out += inner; // the real tool's layout puts nested containers at this odd offset
            writeValue(item, depth + 1, out);
            out += ";\n";
        }
        out += indent + "}";
    } else if (value.is_array()) {
        out += "(\n";
        bool first = true;
        for (const auto& item : value) {
            // Commas go between items and none follows the last, whereas each dictionary entry
            // ends in a semicolon. An empty array closes on the line after its opening
            // parenthesis.
            if (!first)
                out += ",\n";
            first = false;
            out += inner;
            writeValue(item, depth + 1, out);
        }
        if (!first)
            out += "\n";
        out += indent + ")";
    } else {
        out += scalar(value);
    }
}

} // namespace

std::string OldStylePlist::write(const nlohmann::ordered_json& value)
{
    std::string out;
    writeValue(value, 0, out);
    out += "\n";
    return out;
}

} // namespace quorvel::standin
