/*
 * Converts between a fixed-width date text and an instant in UTC. Reading goes from the cheap
 * checks to the costly ones: the length, the separators, the digits, the ranges, and last the
 * offset, which is taken off the local time. Writing always uses the Z form, so a text read with
 * an offset comes back as the same instant with other digits.
 */
#include "tools/user-defaults/ISO8601DateTime.h"

#include <QTimeZone>

namespace quorvel::ISO8601DateTime {
namespace {

// Reads `count` ASCII digits at `position`; none when any of them is not a digit.
std::optional<int> digits(const QString& text, qsizetype position, int count)
{
    int value = 0;
    for (int i = 0; i < count; ++i) {
        // There is no bounds check here: the caller must know that position + count lies within
        // the text, which parse ensures by testing the length first.
        const char16_t c = text[position + i].unicode();
        if (c < u'0' || c > u'9')
            return std::nullopt;
        value = value * 10 + (c - u'0');
    }
    return value;
}

} // namespace

std::optional<QDateTime> parse(const QString& text)
{
    // 2026-09-28T10:00:00 is 19 characters; then Z (20) or ±HHMM (24).
    if (text.size() != 20 && text.size() != 24)
        return std::nullopt;
    const auto at = [&](qsizetype i, char16_t c) { return text[i].unicode() == c; };
    if (!at(4, u'-') || !at(7, u'-') || !at(10, u'T') || !at(13, u':') || !at(16, u':'))
        return std::nullopt;
    const auto year = digits(text, 0, 4);
    const auto month = digits(text, 5, 2);
    const auto day = digits(text, 8, 2);
    const auto hour = digits(text, 11, 2);
    const auto minute = digits(text, 14, 2);
    const auto second = digits(text, 17, 2);
    if (!year || !month || !day || !hour || !minute || !second || *year < 1)
        return std::nullopt;
    const QDate date(*year, *month, *day);
    // QDate knows the length of each month, so 30 February fails here, as does a second of 60.
    if (!date.isValid() || *hour > 23 || *minute > 59 || *second > 59)
        return std::nullopt;

    int offsetSeconds = 0;
    if (text.size() == 20) {
        if (!at(19, u'Z'))
            return std::nullopt;
    } else {
        const bool plus = at(19, u'+');
        if (!plus && !at(19, u'-'))
            return std::nullopt;
        const auto offsetHours = digits(text, 20, 2);
        const auto offsetMinutes = digits(text, 22, 2);
        if (!offsetHours || !offsetMinutes || *offsetHours > 23 || *offsetMinutes > 59)
            return std::nullopt;
        offsetSeconds = (*offsetHours * 3600 + *offsetMinutes * 60) * (plus ? 1 : -1);
    }
    const QDateTime local(date, QTime(*hour, *minute, *second), QTimeZone::utc());
    // The offset says how far local time is ahead of UTC, so it is subtracted: 10:00:00+0200 gives
    // 7200 seconds and 08:00:00Z, while 10:00:00-0530 gives -19800 and 15:30:00Z.
    return local.addSecs(-offsetSeconds);
}

QString text(const QDateTime& date)
{
    // Whole seconds, rounded down also before 1970.
    const qint64 milliseconds = date.toMSecsSinceEpoch();
    // Integer division rounds towards zero, which before 1970 would be up. -1500 ms becomes -(2499
    // / 1000) = -2 seconds, where a plain division would give -1.
    const qint64 seconds = milliseconds >= 0 ? milliseconds / 1000 : -((-milliseconds + 999) / 1000);
    const QDateTime utc = QDateTime::fromSecsSinceEpoch(seconds, QTimeZone::utc());
    const QDate day = utc.date();
    const QTime time = utc.time();
    const auto two = [](int value) { return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0')); };
    return QStringLiteral("%1-%2-%3T%4:%5:%6Z")
        .arg(QStringLiteral("%1").arg(day.year(), 4, 10, QLatin1Char('0')), two(day.month()), two(day.day()),
             two(time.hour()), two(time.minute()), two(time.second()));
}

} // namespace quorvel::ISO8601DateTime
