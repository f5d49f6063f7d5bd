// How long ago something happened, in the program's two forms: the elapsed time of the rows kept
// current (Push, Location) and the "… ago" of the recent URLs.
#include "platform/RelativeTimeText.h"

#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <string>

using namespace quorvel;

namespace {

struct RelativeCase {
    const char* name;
    QDateTime date;
    QString text;
};

// gtest finds this through the namespace of RelativeCase. Without it a failing row would be
// printed as the raw bytes of the struct.
void PrintTo(const RelativeCase& row, std::ostream* out)
{
    *out << row.name;
}

// gtest takes only ASCII letters, digits and underscores in a test name, so "a minute and a
// second" becomes a_minute_and_a_second. Names within one suite must still differ after that,
// since gtest refuses duplicates.
std::string caseName(const ::testing::TestParamInfo<RelativeCase>& info)
{
    std::string name = info.param.name;
    // The cast is needed where char is signed: std::isalnum is undefined for negative values other
    // than EOF.
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return name;
}

// Local time, so that calendar units are the user's.
const QDateTime now(QDate(2024, 3, 31), QTime(12, 0, 0));
// Fixed, so that the grouping in "1,000 wk" does not depend on the machine's own locale.
const QLocale english(QLocale::English, QLocale::UnitedStates);

class ElapsedTime : public ::testing::TestWithParam<RelativeCase> { };

TEST_P(ElapsedTime, ShowsTheTwoLargestUnits)
{
    EXPECT_EQ(elapsedTimeText(GetParam().date, now, english), GetParam().text);
}

// Less than a whole unit is cut off, not rounded: 999 ms is 0 sec. Of 187,259 seconds, 2 days and
// 4 hr are shown and the last 59 seconds dropped. A second unit of zero is left out (3600 seconds
// is "1 hr"), a later date counts as zero, and weeks are the largest unit, so 7000 days read
// "1,000 wk".
INSTANTIATE_TEST_SUITE_P(
    Rows, ElapsedTime,
    ::testing::Values(RelativeCase{"later", now.addSecs(5), "0 sec"},
                      RelativeCase{"the same moment", now, "0 sec"},
                      RelativeCase{"one second", now.addSecs(-1), "1 sec"},
                      RelativeCase{"under a second", now.addMSecs(-999), "0 sec"},
                      RelativeCase{"seconds", now.addSecs(-59), "59 sec"},
                      RelativeCase{"a minute", now.addSecs(-60), "1 min"},
                      RelativeCase{"a minute and a second", now.addSecs(-61), "1 min, 1 sec"},
                      RelativeCase{"minutes and seconds", now.addSecs(-(14 * 60 + 12)), "14 min, 12 sec"},
                      RelativeCase{"an hour", now.addSecs(-3600), "1 hr"},
                      RelativeCase{"an hour and minutes", now.addSecs(-3720), "1 hr, 2 min"},
                      RelativeCase{"a day", now.addSecs(-86400), "1 day"},
                      RelativeCase{"days and hours", now.addSecs(-(2 * 86400 + 4 * 3600 + 59)), "2 days, 4 hr"},
                      RelativeCase{"a week", now.addSecs(-7 * 86400), "1 wk"},
                      RelativeCase{"eight days", now.addSecs(-8 * 86400), "1 wk, 1 day"},
                      RelativeCase{"weeks and a day", now.addSecs(-22 * 86400), "3 wk, 1 day"},
                      RelativeCase{"a thousand weeks", now.addSecs(-7000LL * 86400), "1,000 wk"}),
    caseName);

class AgoTime : public ::testing::TestWithParam<RelativeCase> { };

TEST_P(AgoTime, NamesTheLargestUnitThatIsNotZero)
{
    const RelativeTimeFormatter formatter(english);
    EXPECT_EQ(formatter.string(GetParam().date, now), GetParam().text);
}

// One unit only, again cut off: 3 hours 59 minutes stay "3 hr.", and 15 days are 2 wk. Unlike the
// table above, this one goes on to months and years, counted on the calendar.
INSTANTIATE_TEST_SUITE_P(
    RecentURLs, AgoTime,
    ::testing::Values(RelativeCase{"the same moment", now, "0 sec. ago"},
                      RelativeCase{"seconds", now.addSecs(-59), "59 sec. ago"},
                      RelativeCase{"a minute", now.addSecs(-61), "1 min. ago"},
                      RelativeCase{"hours", now.addSecs(-3 * 3600 - 59 * 60), "3 hr. ago"},
                      RelativeCase{"one day", now.addDays(-1), "1 day ago"},
                      RelativeCase{"six days", now.addDays(-6).addSecs(-3600), "6 days ago"},
                      RelativeCase{"weeks", now.addDays(-15), "2 wk. ago"},
                      // February 27th to March 31st is a month and four days.
                      RelativeCase{"a calendar month", now.addMonths(-1).addDays(-2), "1 mo. ago"},
                      RelativeCase{"eleven months", now.addMonths(-11), "11 mo. ago"},
                      RelativeCase{"years", now.addYears(-2).addMonths(-5), "2 yr. ago"},
                      RelativeCase{"a thousand years", now.addYears(-1000), "1,000 yr. ago"},
                      // The clock was set back after the entry was made: nothing lies in the future.
                      RelativeCase{"five minutes later", now.addSecs(300), "0 sec. ago"},
                      RelativeCase{"a day later", now.addDays(1), "0 sec. ago"}),
    caseName);

TEST(RelativeTimeTextTest, NumbersFollowTheLocale)
{
    // German groups thousands with a dot, so 1200 becomes 1.200; the unit words stay English, as
    // only the number follows the locale.
    const QLocale german(QLocale::German, QLocale::Germany);
    EXPECT_EQ(RelativeTimeFormatter(german).string(now.addYears(-1200), now), QStringLiteral("1.200 yr. ago"));
    EXPECT_EQ(elapsedTimeText(now.addSecs(-1200LL * 7 * 86400), now, german), QStringLiteral("1.200 wk"));
    // Compares addresses: both calls must hand back the same formatter, not an equal one.
    EXPECT_EQ(&RelativeTimeFormatter::shared(), &RelativeTimeFormatter::shared());
}

} // namespace
