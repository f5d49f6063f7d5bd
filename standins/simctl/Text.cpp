/*
 * Helpers that split, compare, trim, parse and pad UTF-8 text. sequenceLength is the decoder
 * behind trimmed, validUtf8, utf16 and width, which walk a text by the lengths it returns. An
 * invalid byte, length 0, counts as a step of one byte, and utf16 avoids the case by running on
 * validUtf8's output. Case changes and number parsing look at ASCII only. No state is kept between
 * calls, but a returned string_view points into the caller's text, which must outlive it.
 */
#include "Text.h"

#include <algorithm>
#include <charconv>
#include <cstdint>

namespace quorvel::standin::Text {

namespace {

// Bytes of multi-byte characters lie outside the letter range, so they pass through unchanged.
char upperAscii(char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; }
char lowerAscii(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

// The length of the valid UTF-8 sequence at the start of the text, 0 when it is invalid.
size_t sequenceLength(std::string_view text, char32_t* codePoint = nullptr)
{
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    // Reads the first byte unchecked, so callers must pass a text that is not empty.
    const unsigned char lead = byte(0);
    size_t length = 0;
    char32_t value = 0;
    if (lead < 0x80) {
        length = 1;
        value = lead;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        // 0xC0 and 0xC1 could only start overlong forms of ASCII, so leaving them out here spares
        // two-byte sequences the overlong check below.
        length = 2;
        value = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        value = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        value = lead & 0x07;
    } else {
        return 0;
    }
    if (text.size() < length)
        return 0;
    for (size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80)
            return 0;
        // Each continuation byte adds six bits: E2 82 AC starts as 0x2, becomes 0x82, then 0x20AC.
        value = (value << 6) | (byte(i) & 0x3F);
    }
    const bool overlong = (length == 3 && value < 0x800) || (length == 4 && value < 0x10000);
    // Surrogates are refused because they are halves of UTF-16 pairs, not characters, and F4 can
    // still lead to values past 0x10FFFF.
    if (overlong || (value >= 0xD800 && value <= 0xDFFF) || value > 0x10FFFF)
        return 0;
    if (codePoint)
        *codePoint = value;
    return length;
}

bool isSpace(char32_t c)
{
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680
           || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

bool isAsciiSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

std::string_view withoutAsciiSpace(std::string_view text)
{
    while (!text.empty() && isAsciiSpace(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isAsciiSpace(text.back()))
        text.remove_suffix(1);
    return text;
}

} // namespace

std::string join(const Strings& parts, std::string_view separator)
{
    std::string text;
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i > 0)
            text += separator;
        text += parts[i];
    }
    return text;
}

Strings split(std::string_view text, char separator, bool skipEmpty)
{
    // There is one part more than there are separators: "a,,b" gives "a", "" and "b", and an empty
    // text gives one empty part. With skipEmpty those empty parts go, so the result can be an
    // empty list.
    Strings parts;
    for (;;) {
        const size_t at = text.find(separator);
        // Without a separator, at is npos and substr takes all that is left.
        const std::string_view part = text.substr(0, at);
        if (!skipEmpty || !part.empty())
            parts.emplace_back(part);
        if (at == std::string_view::npos)
            return parts;
        text.remove_prefix(at + 1);
    }
}

std::string_view before(std::string_view text, char separator) { return text.substr(0, text.find(separator)); }

std::string_view after(std::string_view text, char separator)
{
    const size_t at = text.find(separator);
    return at == std::string_view::npos ? std::string_view() : text.substr(at + 1);
}

std::string upper(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), upperAscii);
    return text;
}

std::string lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), lowerAscii);
    return text;
}

bool equalIgnoringCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size()
           && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return lowerAscii(x) == lowerAscii(y); });
}

bool contains(const Strings& list, std::string_view text) { return std::find(list.begin(), list.end(), text) != list.end(); }

std::string valueAt(const Strings& list, size_t index, std::string_view fallback)
{
    return index < list.size() ? list[index] : std::string(fallback);
}

Strings from(const Strings& list, size_t index)
{
    return index < list.size() ? Strings(list.begin() + static_cast<std::ptrdiff_t>(index), list.end()) : Strings();
}

std::string trimmed(std::string_view text)
{
    size_t start = 0;
    // Stays 0 until a character that is no space is found, so 0 also means that the text is blank.
    size_t end = 0; // past the last character that is no space
    for (size_t at = 0; at < text.size();) {
        char32_t c = 0;
        // At least 1, since a length of 0 for an invalid byte would keep the loop in place.
        const size_t length = std::max<size_t>(1, sequenceLength(text.substr(at), &c));
        // A one-byte step over a byte of 0x80 or more is an invalid byte; it counts as text and is
        // kept.
        if (!isSpace(c) || (length == 1 && static_cast<unsigned char>(text[at]) >= 0x80)) {
            if (end == 0)
                start = at;
            end = at + length;
        }
        at += length;
    }
    return end == 0 ? std::string() : std::string(text.substr(start, end - start));
}

std::optional<long long> toInteger(std::string_view text)
{
    text = withoutAsciiSpace(text);
    // from_chars accepts a leading minus but no plus.
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    long long value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Parsing must reach the end of the text, so "12x" gives nothing although from_chars reads 12
    // from it.
    if (text.empty() || error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

std::optional<double> toDouble(std::string_view text)
{
    text = withoutAsciiSpace(text);
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

std::string validUtf8(std::string_view bytes)
{
    std::string text;
    text.reserve(bytes.size());
    while (!bytes.empty()) {
        const size_t length = sequenceLength(bytes);
        if (length == 0) {
            text += "\xEF\xBF\xBD";
            // Only one byte is dropped, so decoding resumes at the next one: E2 82 41 becomes two
            // replacement characters and then "A".
            bytes.remove_prefix(1);
        } else {
            text += bytes.substr(0, length);
            bytes.remove_prefix(length);
        }
    }
    return text;
}

std::u16string utf16(std::string_view text)
{
    std::u16string units;
    const std::string valid = validUtf8(text);
    for (size_t at = 0; at < valid.size();) {
        char32_t c = 0;
        // The text is valid by now, so the length is never 0 and the loop moves on.
        at += sequenceLength(std::string_view(valid).substr(at), &c);
        if (c >= 0x10000) {
            // Code points past 0xFFFF take a surrogate pair: U+1F600 less 0x10000 is 0xF600, whose
            // upper bits 0x3D give D83D and lower ten bits 0x200 give DE00.
            units += char16_t(0xD800 + ((c - 0x10000) >> 10));
            units += char16_t(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            units += char16_t(c);
        }
    }
    return units;
}

size_t width(std::string_view text)
{
    size_t units = 0;
    for (size_t at = 0; at < text.size();) {
        const size_t length = std::max<size_t>(1, sequenceLength(text.substr(at)));
        // Four-byte sequences are the code points that need a surrogate pair. An invalid byte
        // counts as one unit, like the U+FFFD that validUtf8 puts in its place, so the result
        // matches the size of utf16's.
        units += length == 4 ? 2 : 1;
        at += length;
    }
    return units;
}

std::string paddedRight(std::string text, size_t width)
{
    // Qualified because the parameter hides the function of the same name. A text already as wide
    // as asked comes back whole, never cut.
    const size_t units = Text::width(text);
    if (units < width)
        text.append(width - units, ' ');
    return text;
}

} // namespace quorvel::standin::Text
