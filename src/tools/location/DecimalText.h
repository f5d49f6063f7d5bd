#pragma once

#include <optional>
#include <string_view>

namespace quorvel {

// The nearest double of a decimal text already checked to be an optional sign, digits with an
// optional point and fraction, and an optional exponent: correctly rounded and locale-free. A
// value too small to represent is zero of its sign; nothing when it is too large.
std::optional<double> nearestDouble(std::string_view text);

} // namespace quorvel
