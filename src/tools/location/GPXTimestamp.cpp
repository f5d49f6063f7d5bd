/*
 * Reads timestamp text into UTC date-times. date() asks parse() first: a valid or invalid verdict
 * is final, and only notCanonical sends the text on to a regular expression and Qt's ISO reader.
 * parse() settles the shape first, then the ranges, so later steps can index bytes and convert
 * digits without checking again. It then counts seconds from 1970 and takes the zone offset off.
 */
#include "tools/location/GPXTimestamp.h"

#include <QByteArray>
#include <QRegularExpression>

#include <cmath>
#include <cstdint>

namespace quorvel::GPXTimestamp {

namespace {

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Checks nothing: the caller must already know that these bytes exist and are digits.
int number(const QByteArray& bytes, int from, int count)
{
    int value = 0;
    for (int i = from; i < from + count; ++i)
        value = value * 10 + (bytes[i] - '0');
    return value;
}

bool isLeapYear(int year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int daysInMonth(int year, int month)
{
    switch (month) {
    case 4:
    case 6:
    case 9:
    case 11:
        return 30;
    case 2:
        return isLeapYear(year) ? 29 : 28;
    default:
        return 31;
    }
}

// Days since 1970-01-01 of a proleptic Gregorian date (the era-based days-from-civil method).
std::int64_t daysFromCivil(std::int64_t year, unsigned month, unsigned day)
{
    // The year is counted from March, which puts a leap day last; January and February belong to
    // the year before. For 1970-01-01 the year becomes 1969, era 4, year of era 369, day of year
    // 306 and day of era 135080, so 584388 + 135080 - 719468 gives 0.
    year -= month <= 2;
    const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
    const auto yearOfEra = static_cast<unsigned>(year - era * 400);
    const unsigned dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    const unsigned dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + std::int64_t(dayOfEra) - 719468;
}

Result notCanonical()
{
    return Result{Result::Kind::notCanonical, std::nullopt};
}

Result invalid()
{
    return Result{Result::Kind::invalid, std::nullopt};
}

} // namespace

Result parse(const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    const int size = int(bytes.size());
    // 19 characters of date and time plus a one-character zone; the fixed indexes below, up to 19,
    // rely on it.
    if (size < 20)
        return notCanonical();
    if (bytes[4] != '-' || bytes[7] != '-' || bytes[10] != 'T' || bytes[13] != ':' || bytes[16] != ':')
        return notCanonical();
    for (const int i : {0, 1, 2, 3, 5, 6, 8, 9, 11, 12, 14, 15, 17, 18})
        if (!isDigit(bytes[i]))
            return notCanonical();
    const int year = number(bytes, 0, 4);
    // Reported as notCanonical rather than invalid, so date() still offers an earlier year to its
    // second reader.
    if (year < 1583 || year > 9999)
        return notCanonical();

    int position = 19;
    double fraction = 0;
    if (bytes[19] == '.') {
        position = 20;
        double scale = 0.1;
        while (position < size && isDigit(bytes[position])) {
            fraction += (bytes[position] - '0') * scale;
            scale /= 10;
            ++position;
        }
        // At least one digit, and the zone must follow.
        if (position == 20 || position >= size)
            return notCanonical();
    }

    int offset = 0;
    // In range on both paths: position is 19 in a text of at least 20 bytes, or was checked after
    // the fraction.
    const char zone = bytes[position];
    if (zone == 'Z') {
        if (position != size - 1)
            return notCanonical();
    } else if (zone == '+' || zone == '-') {
        if (size - position != 6 || bytes[position + 3] != ':')
            return notCanonical();
        for (const int i : {1, 2, 4, 5})
            if (!isDigit(bytes[position + i]))
                return notCanonical();
        const int hours = number(bytes, position + 1, 2);
        const int minutes = number(bytes, position + 4, 2);
        if (hours > 23 || minutes > 59)
            return invalid();
        // Seconds east of UTC, subtracted at the end: 12:00 at +02:00 gives 7200 and becomes 10:00
        // UTC.
        offset = (hours * 3600 + minutes * 60) * (zone == '-' ? -1 : 1);
    } else {
        return notCanonical();
    }

    const int month = number(bytes, 5, 2);
    const int day = number(bytes, 8, 2);
    const int hour = number(bytes, 11, 2);
    const int minute = number(bytes, 14, 2);
    const int second = number(bytes, 17, 2);
    if (month < 1 || month > 12 || day < 1 || day > daysInMonth(year, month))
        return invalid();
    if (hour > 23 || minute > 59 || second > 59)
        return invalid();

    const std::int64_t seconds =
        daysFromCivil(year, unsigned(month), unsigned(day)) * 86400 + hour * 3600 + minute * 60 + second - offset;
    // Rounding may carry into the next second: .9996 gives 1000 milliseconds.
    const std::int64_t milliseconds = seconds * 1000 + std::llround(fraction * 1000);
    return Result{Result::Kind::valid, QDateTime::fromMSecsSinceEpoch(milliseconds, Qt::UTC)};
}

std::optional<QDateTime> date(const QString& text)
{
    if (text.isEmpty())
        return std::nullopt;
    const Result canonical = parse(text);
    if (canonical.kind == Result::Kind::valid)
        return canonical.date;
    // A month 13 or a second 60 in the canonical shape ends here and gets no second reading.
    if (canonical.kind == Result::Kind::invalid)
        return std::nullopt;
    // The internet date-time form, with or without a fraction, the zone required.
    static const QRegularExpression internet(QStringLiteral(
        "\\A[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}(?:\\.[0-9]+)?(?:Z|[+-][0-9]{2}:[0-9]{2})\\z"));
    if (!internet.match(text).hasMatch())
        return std::nullopt;
    const QDateTime read = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!read.isValid())
        return std::nullopt;
    return read.toUTC();
}

} // namespace quorvel::GPXTimestamp
