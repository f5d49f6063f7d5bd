#include "tools/push-privacy/RelativeTimeText.h"

#include <cstdint>

namespace quorvel {

namespace {

QString count(std::int64_t value, const char* singular, const char* plural)
{
    return QString::number(value) + QLatin1Char(' ') + QLatin1String(value == 1 ? singular : plural);
}

QString pair(const QString& major, std::int64_t minorValue, const QString& minor)
{
    return minorValue == 0 ? major : major + QStringLiteral(", ") + minor;
}

} // namespace

QString relativeTimeText(const QDateTime& date, const QDateTime& now)
{
    constexpr std::int64_t minute = 60, hour = 60 * minute, day = 24 * hour, week = 7 * day;
    const std::int64_t seconds = std::max<std::int64_t>(0, date.secsTo(now));
    if (seconds < minute)
        return count(seconds, "sec", "sec");
    if (seconds < hour)
        return pair(count(seconds / minute, "min", "min"), seconds % minute, count(seconds % minute, "sec", "sec"));
    if (seconds < day)
        return pair(count(seconds / hour, "hr", "hr"), seconds % hour / minute,
                    count(seconds % hour / minute, "min", "min"));
    if (seconds < week)
        return pair(count(seconds / day, "day", "days"), seconds % day / hour, count(seconds % day / hour, "hr", "hr"));
    return pair(count(seconds / week, "wk", "wk"), seconds % week / day, count(seconds % week / day, "day", "days"));
}

RelativeTimeLabel::RelativeTimeLabel(QDateTime date, QWidget* parent) : QLabel(parent), m_date(std::move(date))
{
    setTextFormat(Qt::PlainText);
    refresh();
}

void RelativeTimeLabel::refresh(const QDateTime& now)
{
    const QString text = relativeTimeText(m_date, now);
    if (text != this->text())
        setText(text);
}

} // namespace quorvel
