/*
 * Writes the span between two moments as English words with numbers in a locale's style. The
 * elapsed text divides the seconds by fixed unit lengths and joins up to two neighbouring units.
 * The formatter's text first takes whole calendar years and months off in local time, then splits
 * the seconds left over and shows the first unit that is not zero. The formatter holds only its
 * locale, so one instance can serve any number of calls.
 */
#include "platform/RelativeTimeText.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <utility>

namespace quorvel {
namespace {

// Whole calendar units from `from` to the later `to`: how many fit, and where they end.
int wholeYears(const QDateTime& from, const QDateTime& to)
{
    // The difference of the year numbers can only be too high, so the loop only steps down: from
    // 2023-06-15 to 2025-03-01 it starts at 2, finds 2025-06-15 past the end, and answers 1.
    int years = to.date().year() - from.date().year();
    while (years > 0 && from.addYears(years) > to)
        --years;
    return years;
}

int wholeMonths(const QDateTime& from, const QDateTime& to)
{
    // Qt shortens a day the target month lacks: from 31 January to 1 March the count starts at 2,
    // 31 March is too late, and one month ends on the last day of February.
    int months = (to.date().year() - from.date().year()) * 12 + to.date().month() - from.date().month();
    while (months > 0 && from.addMonths(months) > to)
        --months;
    return std::max(months, 0);
}

QString count(const QLocale& locale, std::int64_t value, const char* singular, const char* plural)
{
    return locale.toString(qlonglong(value)) + QLatin1Char(' ') + QLatin1String(value == 1 ? singular : plural);
}

QString pair(const QString& major, std::int64_t minorValue, const QString& minor)
{
    // A zero minor unit is dropped, so 120 seconds read "2 min", not "2 min, 0 sec".
    return minorValue == 0 ? major : major + QStringLiteral(", ") + minor;
}

} // namespace

QString elapsedTimeText(const QDateTime& date, const QDateTime& now, const QLocale& locale)
{
    // Weeks are the largest unit here, so long spans stay in weeks: 400 days read "57 wk, 1 day".
    constexpr std::int64_t minute = 60, hour = 60 * minute, day = 24 * hour, week = 7 * day;
    const std::int64_t seconds = std::max<std::int64_t>(0, date.secsTo(now));
    if (seconds < minute)
        return count(locale, seconds, "sec", "sec");
    if (seconds < hour)
        return pair(count(locale, seconds / minute, "min", "min"), seconds % minute,
                    count(locale, seconds % minute, "sec", "sec"));
    // What is smaller than the second unit is cut off, not rounded: 7,199 seconds give "1 hr, 59
    // min".
    if (seconds < day)
        return pair(count(locale, seconds / hour, "hr", "hr"), seconds % hour / minute,
                    count(locale, seconds % hour / minute, "min", "min"));
    if (seconds < week)
        return pair(count(locale, seconds / day, "day", "days"), seconds % day / hour,
                    count(locale, seconds % day / hour, "hr", "hr"));
    return pair(count(locale, seconds / week, "wk", "wk"), seconds % week / day,
                count(locale, seconds % week / day, "day", "days"));
}

RelativeTimeFormatter::RelativeTimeFormatter(QLocale locale) : m_locale(std::move(locale))
{ }

const RelativeTimeFormatter& RelativeTimeFormatter::shared()
{
    // Built once, even when threads meet here, with the default locale of that moment; a default
    // set later does not reach it.
    static const RelativeTimeFormatter formatter;
    return formatter;
}

QString RelativeTimeFormatter::string(const QDateTime& date, const QDateTime& now) const
{
    // Everything told this way has happened: a moment "later" than now only means the clock was
    // set back since, and reads as now.
    const QDateTime from = std::min(date, now).toLocalTime();
    const QDateTime to = now.toLocalTime();

    const int years = wholeYears(from, to);
    const QDateTime afterYears = from.addYears(years);
    // Months are counted from the start moved on by the years, so they hold only what the years
    // left over.
    const int months = wholeMonths(afterYears, to);
    const qint64 seconds = afterYears.addMonths(months).secsTo(to);
    const qint64 days = seconds / 86400;

    // Largest first, since the loop takes the first value that is not zero: ten days and five
    // hours give 1 week, 3 days, 5 hours and read "1 wk. ago". A day here is 86,400 seconds.
    const std::array<std::pair<qint64, const char*>, 7> units{{
        {years, "yr."},
        {months, "mo."},
        {days / 7, "wk."},
        {days % 7, nullptr}, // "day" or "days"
        {seconds % 86400 / 3600, "hr."},
        {seconds % 3600 / 60, "min."},
        {seconds % 60, "sec."},
    }};
    qint64 count = 0;
    // Stays in use when all seven values are zero, which gives "0 sec. ago".
    QString unit = QStringLiteral("sec.");
    for (const auto& [value, name] : units) {
        if (value == 0)
            continue;
        count = value;
        unit = name ? QString::fromLatin1(name) : value == 1 ? QStringLiteral("day") : QStringLiteral("days");
        break;
    }
    return m_locale.toString(count) + u' ' + unit + QStringLiteral(" ago");
}

} // namespace quorvel
