#pragma once

#include <QString>

#include <cstdint>
#include <optional>

namespace quorvel::NumberText {

// The shortest text that reads back as the same double: a whole number keeps ".0", magnitudes
// from 1e16 up or below 1e-4 use exponent form ("1e+16", "2.5e-05"), and the infinities and NaN
// read "inf", "-inf" and "nan". Independent of the user's locale.
QString doubleText(double value);

// One complete number in the C locale's strtod grammar: an optional sign, then decimal digits
// with an optional point and exponent, hexadecimal digits with an optional binary exponent, or
// infinity or NaN in any letter case. Nothing before it (no white space) and nothing after it.
std::optional<double> parseDouble(const QString& text);

// An optional "+" or "-" and one or more ASCII digits (leading zeros allowed), nothing else,
// within the signed 64-bit range.
std::optional<std::int64_t> parseInteger(const QString& text);

} // namespace quorvel::NumberText
