/*
 * Turns sizes, distances, durations and times into short text in a given locale's number style,
 * with English unit names. Sizes and distances round first and then choose the unit, so that a
 * rounded value moves up to the next unit instead of showing as 1000 of the smaller one. Both
 * finish in quantity(), which drops needless zeros.
 */
#include "tools/location/LocationFormats.h"

#include <QRegularExpression>
#include <QStringList>

#include <cmath>
#include <iterator>

namespace quorvel::LocationFormats {

namespace {

// The number with the given decimals, its trailing fractional zeros (and a bare point) dropped.
QString trimmedNumber(double value, int decimals, const QLocale& locale)
{
    QString text = locale.toString(value, 'f', decimals);
    const QString point = locale.decimalPoint();
    // Zeros go only when there is a decimal point: 1.50 becomes 1.5 and 2.00 becomes 2, but a
    // whole 100 keeps its zeros.
    if (decimals > 0 && text.contains(point)) {
        while (text.endsWith(locale.zeroDigit()))
            text.chop(1);
        if (text.endsWith(point))
            text.chop(point.size());
    }
    return text;
}

QString quantity(double value, int decimals, const char* unit, const QLocale& locale)
{
    return trimmedNumber(value, decimals, locale) + QLatin1Char(' ') + QLatin1String(unit);
}

} // namespace

QString fileSizeText(std::int64_t bytes, const QLocale& locale)
{
    if (bytes == 0)
        return QStringLiteral("Zero KB");
    if (std::llabs(bytes) < 1000)
        return locale.toString(qlonglong(bytes))
            + (std::llabs(bytes) == 1 ? QStringLiteral(" byte") : QStringLiteral(" bytes"));
    static const struct {
        const char* unit;
        int decimals;
    } units[] = {{"KB", 0}, {"MB", 1}, {"GB", 2}, {"TB", 2}, {"PB", 2}, {"EB", 2}};
    double value = double(bytes) / 1000.0;
    for (std::size_t i = 0; i < std::size(units); ++i) {
        const double scale = std::pow(10.0, units[i].decimals);
        const double rounded = std::round(value * scale) / scale;
        // Tests the rounded value: 999999 bytes round to 1000 KB, so the loop goes on and gives "1
        // MB". The last unit takes whatever is left.
        if (std::abs(rounded) < 1000.0 || i + 1 == std::size(units))
            return quantity(rounded, units[i].decimals, units[i].unit, locale);
        value /= 1000.0;
    }
    return {};
}

QString distanceText(double meters, const QLocale& locale)
{
    constexpr double metersPerMile = 1609.344;
    const auto large = [&](double value, const char* unit) {
        // From 9.95 one decimal would round to 10.0, so whole numbers start there: 9.94 shows as
        // 9.9 and 9.96 as 10.
        return quantity(value, std::abs(value) < 9.95 ? 1 : 0, unit, locale);
    };
    switch (locale.measurementSystem()) {
    case QLocale::ImperialUSSystem:
    case QLocale::ImperialUKSystem: {
        const double miles = meters / metersPerMile;
        // A tenth of a mile is about 161 m; 150 m shows as 164 yd or 492 ft.
        if (std::abs(miles) >= 0.1)
            return large(miles, "mi");
        if (locale.measurementSystem() == QLocale::ImperialUKSystem)
            return quantity(std::round(meters / 0.9144), 0, "yd", locale);
        return quantity(std::round(meters / 0.3048), 0, "ft", locale);
    }
    case QLocale::MetricSystem:
        break;
    }
    // 999.5 m would round to 1000 m, so it already shows as "1 km".
    if (std::abs(meters) >= 999.5)
        return large(meters / 1000.0, "km");
    return quantity(std::round(meters), 0, "m", locale);
}

QString durationText(double seconds, bool withDays, const QLocale& locale)
{
    // The sign is dropped, and NaN or infinity counts as 0. The cap on the next line keeps the
    // conversion to an integer in range.
    const double whole = std::isfinite(seconds) ? std::round(std::abs(seconds)) : 0;
    auto remaining = static_cast<long long>(std::min(whole, 9.0e15));
    struct Unit {
        long long seconds;
        const char* singular;
        const char* plural;
    };
    const Unit units[] = {{86400, "day", "days"}, {3600, "hr", "hr"}, {60, "min", "min"}, {1, "sec", "sec"}};
    QStringList parts;
    for (const Unit& unit : units) {
        if (unit.seconds == 86400 && !withDays)
            continue;
        const long long count = remaining / unit.seconds;
        remaining %= unit.seconds;
        // Keeps the two largest units that are not zero and cuts the rest without rounding: 3661
        // seconds give "1 hr, 1 min". Without days the hours run past 24, so 90000 seconds give
        // "25 hr".
        if (count == 0 || parts.size() == 2)
            continue;
        parts << locale.toString(count) + QLatin1Char(' ') + QLatin1String(count == 1 ? unit.singular : unit.plural);
    }
    if (parts.isEmpty())
        return locale.toString(0) + QStringLiteral(" sec");
    return parts.join(QStringLiteral(", "));
}

QString shortTimeText(const QDateTime& time, const QLocale& locale)
{
    // Some locales' short form still carries seconds (the C locale's "HH:mm:ss"); this one never does.
    static const QRegularExpression seconds(QStringLiteral("[:.]?s{1,2}"));
    QString format = locale.timeFormat(QLocale::ShortFormat);
    // The separator goes with the seconds: "h:mm:ss AP" becomes "h:mm AP".
    format.remove(seconds);
    return locale.toString(time.toLocalTime().time(), format.trimmed());
}

} // namespace quorvel::LocationFormats
