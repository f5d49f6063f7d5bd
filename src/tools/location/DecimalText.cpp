#include "tools/location/DecimalText.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>
#include <system_error>

namespace quorvel {

namespace {

// Whether an out-of-range text lies above the largest double rather than below the smallest.
bool isOverflow(std::string_view text)
{
    const std::size_t exponentAt = text.find_first_of("eE");
    const std::string_view mantissa = text.substr(0, exponentAt);
    long long exponent = 0;
    if (exponentAt != std::string_view::npos) {
        const std::string digits(text.substr(exponentAt + 1));
        // Far beyond any double either way; the sign is all that matters then.
        exponent = digits.size() > 12 ? (digits[0] == '-' ? -1000000 : 1000000) : std::atoll(digits.c_str());
    }
    // The position of the first significant digit relative to the point.
    long long position = 0;
    bool beforePoint = true;
    bool seen = false;
    for (const char c : mantissa) {
        if (c == '.') {
            beforePoint = false;
            continue;
        }
        if (c < '0' || c > '9')
            continue;
        if (c != '0')
            seen = true;
        if (beforePoint && seen)
            ++position;
        else if (!beforePoint && !seen)
            --position;
    }
    return position + exponent > 0;
}

} // namespace

std::optional<double> nearestDouble(std::string_view text)
{
    const bool negative = !text.empty() && text.front() == '-';
    if (!text.empty() && (text.front() == '+' || text.front() == '-'))
        text.remove_prefix(1);
    // Digits on both sides of a point, as every reader of "5." and ".5" means them.
    std::string normalized(text);
    if (const std::size_t point = normalized.find('.'); point != std::string::npos) {
        if (point + 1 == normalized.size() || normalized[point + 1] < '0' || normalized[point + 1] > '9')
            normalized.insert(point + 1, "0");
        if (point == 0)
            normalized.insert(0, "0");
    }
    text = normalized;
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error == std::errc::result_out_of_range) {
        if (isOverflow(text))
            return std::nullopt;
        return negative ? -0.0 : 0.0;
    }
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value))
        return std::nullopt;
    return negative ? -value : value;
}

} // namespace quorvel
