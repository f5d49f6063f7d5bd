/*
 * Turns doubles into text and text into numbers without regard to the user's locale. Writing uses
 * std::to_chars, whose shortest form reads back as the same double; reading accepts a text only
 * when all of it is the number, and answers nullopt otherwise.
 */
#include "values/NumberText.h"

#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>
#include <system_error>

#include <locale.h>

namespace quorvel::NumberText {

namespace {

QString chars(double value, std::chars_format format)
{
    std::array<char, 64> buffer{};
    const auto [end, error] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, format);
    if (error != std::errc())
        return {};
    return QString::fromLatin1(buffer.data(), end - buffer.data());
}

locale_t cLocale()
{
    // Made once at the first call and kept for the life of the program, so it is never freed.
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
    return locale;
}

} // namespace

QString doubleText(double value)
{
    if (std::isnan(value))
        return std::signbit(value) ? QStringLiteral("-nan") : QStringLiteral("nan");
    if (std::isinf(value))
        return value < 0 ? QStringLiteral("-inf") : QStringLiteral("inf");
    const double magnitude = std::fabs(value);
    // Zero is below 1e-4 too, but is kept out of exponent form and becomes "0.0", or "-0.0" with
    // its sign.
    if (magnitude != 0 && (magnitude >= 1e16 || magnitude < 1e-4))
        return chars(value, std::chars_format::scientific);
    QString text = chars(value, std::chars_format::fixed);
    if (!text.contains(u'.'))
        text += QStringLiteral(".0");
    return text;
}

std::optional<double> parseDouble(const QString& text)
{
    const std::string bytes = text.toStdString();
    // strtod skips leading white space and stops at a NUL; neither may pass here.
    if (bytes.empty() || bytes.find('\0') != std::string::npos || std::isspace(static_cast<unsigned char>(bytes[0])))
        return std::nullopt;
    char* end = nullptr;
    const double value = strtod_l(bytes.c_str(), &end, cLocale());
    // Anything left over refuses the whole text, as the "x" in "1.5x" does. A number too large for
    // a double is still read whole: "1e999" gives infinity.
    if (end != bytes.c_str() + bytes.size())
        return std::nullopt;
    return value;
}

std::optional<std::int64_t> parseInteger(const QString& text)
{
    std::string bytes = text.toStdString();
    qsizetype digitsFrom = 0;
    if (!bytes.empty() && (bytes[0] == '+' || bytes[0] == '-'))
        digitsFrom = 1;
    // An empty text and a lone sign both end here, so bytes[0] exists further down.
    if (qsizetype(bytes.size()) == digitsFrom)
        return std::nullopt;
    for (std::size_t i = std::size_t(digitsFrom); i < bytes.size(); ++i)
        if (bytes[i] < '0' || bytes[i] > '9')
            return std::nullopt;
    // std::from_chars reads a minus but not a plus. The digits were checked before this, so "+-5"
    // has already been refused and cannot turn into -5.
    if (bytes[0] == '+')
        bytes.erase(0, 1);
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(bytes.data(), bytes.data() + bytes.size(), value);
    // Only the range can still fail: 9223372036854775807 passes and 9223372036854775808 does not.
    if (error != std::errc() || end != bytes.data() + bytes.size())
        return std::nullopt;
    return value;
}

} // namespace quorvel::NumberText
