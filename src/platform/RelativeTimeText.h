#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>

namespace quorvel {

// The program's two ways of writing how long ago something happened. Numbers follow the locale;
// the words are English.

// "45 sec", "2 min, 5 sec", "1 hr, 3 min", "2 days, 4 hr", "3 wk, 1 day": the time elapsed from `date`
// to `now` in at most its two largest units, for a line kept current while it shows. A moment in
// the future reads as "0 sec".
QString elapsedTimeText(const QDateTime& date, const QDateTime& now, const QLocale& locale = QLocale());

// "5 min. ago": how long ago a moment was, in the largest calendar unit that is not zero (years,
// months, weeks, days, hours, minutes, seconds), with abbreviated units. Calendar units are counted
// in local time.
class RelativeTimeFormatter {
public:
    explicit RelativeTimeFormatter(QLocale locale = QLocale());

    // `date` before `now`, as "… ago". What it tells has happened, so a `date` later than `now`
    // (the clock was set back since) reads as "0 sec. ago", never as a time to come.
    QString string(const QDateTime& date, const QDateTime& now) const;

    // The one formatter the recent rows share, made on first use.
    static const RelativeTimeFormatter& shared();

private:
    QLocale m_locale;
};

} // namespace quorvel
