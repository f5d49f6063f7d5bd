// How long ago a recent URL was opened: the largest calendar unit that is not zero, abbreviated.
#include "DeepLinkTestSupport.h"

#include "tools/deep-links/RelativeTimeFormatter.h"

#include <gtest/gtest.h>

using namespace quorvel;
using namespace quorvel::test;

namespace {

// One row of the table: a date, and the text expected for it when seen from now. The name labels
// the row in the test's name and in failure output.
struct RelativeCase {
    const char* name;
    QDateTime date;
    QString text;
};

// GoogleTest finds this overload by the argument's type and prints the row's name; without it a
// failure would show the struct as raw bytes.
void PrintTo(const RelativeCase& row, std::ostream* out)
{
    *out << row.name;
}

// Local time, so that calendar units are the user's.
const QDateTime now(QDate(2024, 3, 31), QTime(12, 0, 0));

class RelativeTime : public ::testing::TestWithParam<RelativeCase> { };

// The formatter is given now as its reference, so the result does not depend on when the test
// runs.
TEST_P(RelativeTime, NamesTheLargestUnitThatIsNotZero)
{
    const RelativeTimeFormatter formatter(QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_EQ(formatter.string(GetParam().date, now), GetParam().text);
}

// Smaller units are cut off, not rounded: 3 hours 59 minutes gives 3 hr., 15 days give 2 wk., and
// two years and five months give 2 yr. The last argument turns each label into a valid test name,
// so the labels must stay distinct after that change.
INSTANTIATE_TEST_SUITE_P(DeepLinks, RelativeTime,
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
                                           RelativeCase{"later", now.addSecs(300), "in 5 min."}),
                         [](const ::testing::TestParamInfo<RelativeCase>& info) { return caseName(info.param.name); });

TEST(RelativeTimeFormatterTest, NumbersFollowTheLocale)
{
    // The locale changes the digit grouping, 1.200 instead of 1,200, while the unit words stay
    // English.
    const RelativeTimeFormatter german(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(german.string(now.addYears(-1200), now), QStringLiteral("1.200 yr. ago"));
    // Comparing addresses shows that shared hands out one object rather than a new one per call.
    EXPECT_EQ(&RelativeTimeFormatter::shared(), &RelativeTimeFormatter::shared());
}

} // namespace
