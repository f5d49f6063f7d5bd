#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>

namespace quorvel {

// "5 min. ago", "in 2 hr.": how far a moment lies from another, in the largest calendar unit that
// is not zero (years, months, weeks, days, hours, minutes, seconds), with abbreviated units.
// Numbers follow the locale; the words are English. Calendar units are counted in local time.
class RelativeTimeFormatter {
public:
    explicit RelativeTimeFormatter(QLocale locale = QLocale());

    // `date` relative to `now`: "… ago" when it is not later, "in …" when it is.
    QString string(const QDateTime& date, const QDateTime& now) const;

    // The one formatter the recent rows share, made on first use.
    static const RelativeTimeFormatter& shared();

private:
    QLocale m_locale;
};

} // namespace quorvel
