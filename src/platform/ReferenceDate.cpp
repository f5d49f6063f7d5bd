/*
 * Converts between dates and seconds from a fixed reference instant, through whole milliseconds.
 */
#include "platform/ReferenceDate.h"

#include <QTimeZone>

#include <cmath>

namespace quorvel::ReferenceDate {

QDateTime date()
{
    return QDateTime::fromMSecsSinceEpoch(msecsSince1970, QTimeZone::utc());
}

double secondsSince(const QDateTime& date)
{
    return double(date.toMSecsSinceEpoch() - msecsSince1970) / 1000.0;
}

std::optional<QDateTime> dateFromSeconds(double seconds)
{
    // NaN and infinity have no date; the bound keeps the product within 1e16 milliseconds, well
    // inside llround's 64-bit result.
    if (!std::isfinite(seconds) || std::abs(seconds) > 1e13)
        return std::nullopt;
    return QDateTime::fromMSecsSinceEpoch(std::llround(seconds * 1000.0) + msecsSince1970, QTimeZone::utc());
}

} // namespace quorvel::ReferenceDate
