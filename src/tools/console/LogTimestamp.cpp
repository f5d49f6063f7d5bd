/*
 * Turns a fixed-layout timestamp into a UTC time point. The length and separators are checked
 * first, so that the later reads by index stay inside the text; then the digit fields are read,
 * their ranges checked and the offset taken off the local time. A failure at any step gives no
 * value.
 */
#include "tools/console/LogTimestamp.h"

namespace quorvel {

namespace {

// The digits at [at, at + count), or -1 when any is not a digit.
int digits(std::string_view text, std::size_t at, int count)
{
    // Nothing here checks the range, so the caller must know that it lies inside the text. The
    // longest field read has six digits, which fits an int.
    int value = 0;
    for (int i = 0; i < count; ++i) {
        const char c = text[at + static_cast<std::size_t>(i)];
        if (c < '0' || c > '9')
            return -1;
        value = value * 10 + (c - '0');
    }
    return value;
}

} // namespace

std::optional<LogTimestamp> parseLogTimestamp(std::string_view text)
{
    // 0         1         2         3
    // 0123456789012345678901234567890
    // 2024-06-03 09:30:00.123456+0200
    if (text.size() != 31 || text[4] != '-' || text[7] != '-' || text[10] != ' ' || text[13] != ':'
        || text[16] != ':' || text[19] != '.' || (text[26] != '+' && text[26] != '-'))
        return std::nullopt;
    const int year = digits(text, 0, 4);
    const int month = digits(text, 5, 2);
    const int day = digits(text, 8, 2);
    const int hour = digits(text, 11, 2);
    const int minute = digits(text, 14, 2);
    const int second = digits(text, 17, 2);
    const int micros = digits(text, 20, 6);
    const int offsetHours = digits(text, 27, 2);
    const int offsetMinutes = digits(text, 29, 2);
    if (year < 0 || month < 0 || day < 0 || hour < 0 || minute < 0 || second < 0 || micros < 0 || offsetHours < 0
        || offsetMinutes < 0)
        return std::nullopt;
    // A second of 60 is refused too. Month and day are left to date.ok(), which knows the month
    // lengths: 2023-02-29 fails there.
    if (hour > 23 || minute > 59 || second > 59 || offsetHours > 23 || offsetMinutes > 59)
        return std::nullopt;
    const std::chrono::year_month_day date{std::chrono::year(year), std::chrono::month(static_cast<unsigned>(month)),
                                           std::chrono::day(static_cast<unsigned>(day))};
    if (!date.ok())
        return std::nullopt;
    using namespace std::chrono;
    const minutes offset = hours(offsetHours) + minutes(offsetMinutes);
    const microseconds local = hours(hour) + minutes(minute) + seconds(second) + microseconds(micros);
    // Local time is UTC plus the offset, so the offset is subtracted: 09:30 at +0200 gives 07:30
    // UTC, at -0200 it gives 11:30.
    return LogTimestamp(sys_days(date)) + local - (text[26] == '-' ? -offset : offset);
}

} // namespace quorvel
