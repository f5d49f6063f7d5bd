/*
 * Words the distance between two moments by its largest unit that is not zero. The earlier moment
 * is put first, whole years and then whole months are taken off by the calendar, and the rest is
 * split by fixed lengths of seconds. The direction is added as words only at the end.
 */
#include "tools/deep-links/RelativeTimeFormatter.h"

#include <algorithm>
#include <array>
#include <utility>

namespace quorvel {
namespace {

// Whole calendar units from `from` to the later `to`: how many fit, and where they end.
int wholeYears(const QDateTime& from, const QDateTime& to)
{
    // The difference of the year numbers can be one too many. From 15 June 2023 to 1 March 2024 it
    // is 1, but a year added passes the end, so the result is 0.
    int years = to.date().year() - from.date().year();
    while (years > 0 && from.addYears(years) > to)
        --years;
    return years;
}

int wholeMonths(const QDateTime& from, const QDateTime& to)
{
    // From 31 January to 1 March the month numbers differ by 2; two months added give 31 March,
    // which is too late, so the result is 1.
    int months = (to.date().year() - from.date().year()) * 12 + to.date().month() - from.date().month();
    while (months > 0 && from.addMonths(months) > to)
        --months;
    return std::max(months, 0);
}

} // namespace

RelativeTimeFormatter::RelativeTimeFormatter(QLocale locale) : m_locale(std::move(locale))
{ }

const RelativeTimeFormatter& RelativeTimeFormatter::shared()
{
    // The default locale is read when this is first called; a later change of it does not reach
    // this formatter.
    static const RelativeTimeFormatter formatter;
    return formatter;
}

QString RelativeTimeFormatter::string(const QDateTime& date, const QDateTime& now) const
{
    const bool past = date <= now;
    const QDateTime from = (past ? date : now).toLocalTime();
    const QDateTime to = (past ? now : date).toLocalTime();

    const int years = wholeYears(from, to);
    const QDateTime afterYears = from.addYears(years);
    const int months = wholeMonths(afterYears, to);
    // Less than a calendar month is left here, so days can be counted as 86400 seconds each.
    const qint64 seconds = afterYears.addMonths(months).secsTo(to);
    const qint64 days = seconds / 86400;

    // Ordered from largest to smallest, as the loop takes the first that is not zero. Ten days
    // give 10 / 7 = 1, so the text says "1 wk." and drops the other 3 days.
    const std::array<std::pair<qint64, const char*>, 7> units{{
        {years, "yr."},
        {months, "mo."},
        {days / 7, "wk."},
        {days % 7, nullptr}, // "day" or "days"
        {seconds % 86400 / 3600, "hr."},
        {seconds % 3600 / 60, "min."},
        {seconds % 60, "sec."},
    }};
    // These stay when every unit is zero: two equal moments give "0 sec. ago".
    qint64 count = 0;
    QString unit = QStringLiteral("sec.");
    for (const auto& [value, name] : units) {
        if (value == 0)
            continue;
        count = value;
        unit = name ? QString::fromLatin1(name) : value == 1 ? QStringLiteral("day") : QStringLiteral("days");
        break;
    }
    const QString amount = m_locale.toString(count) + u' ' + unit;
    return past ? amount + QStringLiteral(" ago") : QStringLiteral("in ") + amount;
}

} // namespace quorvel
