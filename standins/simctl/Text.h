#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorvel::standin {

// Texts are UTF-8 throughout, as arguments, file names and the state folder's records are.
using Strings = std::vector<std::string>;

namespace Text {

std::string join(const Strings& parts, std::string_view separator);
Strings split(std::string_view text, char separator, bool skipEmpty = false);
// The part before the first separator (all of it when there is none), and the part after it
// (empty when there is none).
std::string_view before(std::string_view text, char separator);
std::string_view after(std::string_view text, char separator);

std::string upper(std::string text); // ASCII letters only
std::string lower(std::string text); // ASCII letters only
bool equalIgnoringCase(std::string_view a, std::string_view b); // ASCII letters only
bool contains(const Strings& list, std::string_view text);
// The item at an index, or the fallback when there is none.
std::string valueAt(const Strings& list, size_t index, std::string_view fallback = {});
Strings from(const Strings& list, size_t index); // the items from an index on

// Without white space (Unicode's) at either end.
std::string trimmed(std::string_view text);
// Decimal numbers as the C locale writes them, white space around them allowed; nothing when the
// whole text is no such number or it is out of range.
std::optional<long long> toInteger(std::string_view text);
std::optional<double> toDouble(std::string_view text);

// Invalid UTF-8 sequences replaced with U+FFFD, so that every text read from outside is UTF-8.
std::string validUtf8(std::string_view bytes);
// The text's UTF-16 units.
std::u16string utf16(std::string_view text);
// The number of UTF-16 units the text takes, as widths of aligned columns count.
size_t width(std::string_view text);
std::string paddedRight(std::string text, size_t width);

} // namespace Text
} // namespace quorvel::standin
