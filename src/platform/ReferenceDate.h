#pragma once

#include <QDateTime>

#include <optional>

namespace quorvel::ReferenceDate {

// 2001-01-01 00:00:00 UTC, the origin of the dates property lists and stored lists write.
inline constexpr qint64 msecsSince1970 = 978307200000;

QDateTime date();
// Seconds since the reference date, with their fraction (to the millisecond).
double secondsSince(const QDateTime& date);
// Nothing for a number that is no date: not finite, or beyond about ±300,000 years, far past
// anything a stored value holds and well inside what a QDateTime can.
std::optional<QDateTime> dateFromSeconds(double seconds);

} // namespace quorvel::ReferenceDate
