// The value editor's reading of typed text, and the text it starts with.
#include "DataInspectorTestSupport.h"

#include "tools/data-inspector/DataInspectorView.h"
#include "values/NumberText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace quorvel;

namespace {

using V = StructuredValue;

// One row of the grammar table. `text` is parsed as a replacement for `like`, so the kind of
// `like` picks the rule. An empty `expected` means the text must be refused, which differs from an
// accepted empty string.
struct ParseCase {
    const char* name;
    V like;
    QString text;
    std::optional<V> expected;
};

class EditedText : public ::testing::TestWithParam<ParseCase> { };

// Compares the whole optional: a refusal equals only std::nullopt, so accepting bad text and
// rejecting good text both fail here. NaN cannot be a row, because it never compares equal to
// itself.
TEST_P(EditedText, ReadsAsTheKindItReplaces)
{
    const ParseCase& c = GetParam();
    EXPECT_EQ(DataInspectorView::parseEditedText(c.text, c.like), c.expected);
}

// The samples lend the parser their kind. `aBoolean` is false, so the rows that expect true, "YES"
// and "1", show that the result comes from the text and not from the old value.
const V anInteger = V::integer(5);
const V aReal = V::real(0.25);
const V aBoolean = V::boolean(false);
const V aString = V::string("old");

// 9223372036854775807 is the largest std::int64_t; one more is refused, not wrapped or clamped. A
// hexadecimal real takes a binary exponent: 0x1p4 is 1 × 2^4 = 16. Padding makes numbers and
// booleans invalid, while a string keeps it as content. Empty text is likewise a valid string but
// no number. Dates, data, null and arrays are refused even when the text looks right for them.
INSTANTIATE_TEST_SUITE_P(
    Grammar, EditedText,
    ::testing::Values(
        ParseCase{"integerWithPlus", anInteger, "+42", V::integer(42)},
        ParseCase{"integerLeadingZeros", anInteger, "007", V::integer(7)},
        ParseCase{"integerNegative", anInteger, "-12", V::integer(-12)},
        ParseCase{"integerMinimum", anInteger, "-9223372036854775808",
                  V::integer(std::numeric_limits<std::int64_t>::min())},
        ParseCase{"integerMaximum", anInteger, "9223372036854775807",
                  V::integer(std::numeric_limits<std::int64_t>::max())},
        ParseCase{"integerOneAboveMaximum", anInteger, "9223372036854775808", std::nullopt},
        ParseCase{"integerLeadingSpace", anInteger, " 1", std::nullopt},
        ParseCase{"integerTrailingSpace", anInteger, "1 ", std::nullopt},
        ParseCase{"integerUnderscore", anInteger, "1_000", std::nullopt},
        ParseCase{"integerPoint", anInteger, "1.0", std::nullopt},
        ParseCase{"integerSignAlone", anInteger, "-", std::nullopt},
        ParseCase{"integerTwoSigns", anInteger, "+-1", std::nullopt},
        ParseCase{"integerArabicIndicDigits", anInteger, QString::fromUtf8("\xd9\xa1"), std::nullopt},
        ParseCase{"integerEmpty", anInteger, "", std::nullopt}, ParseCase{"realExponent", aReal, "1e3", V::real(1000)},
        ParseCase{"realHexadecimal", aReal, "0x1p4", V::real(16)},
        ParseCase{"realLeadingPoint", aReal, ".5", V::real(0.5)},
        ParseCase{"realNegativeWhole", aReal, "-2", V::real(-2)},
        ParseCase{"realInfinity", aReal, "-Infinity", V::real(-std::numeric_limits<double>::infinity())},
        ParseCase{"realLeadingSpace", aReal, " 1.5", std::nullopt},
        ParseCase{"realTrailingSpace", aReal, "1.5 ", std::nullopt},
        ParseCase{"realDecimalComma", aReal, "1,5", std::nullopt}, ParseCase{"realEmpty", aReal, "", std::nullopt},
        ParseCase{"realWord", aReal, "one", std::nullopt},
        ParseCase{"booleanUpperYes", aBoolean, "YES", V::boolean(true)},
        ParseCase{"booleanNo", aBoolean, "No", V::boolean(false)},
        ParseCase{"booleanOne", aBoolean, "1", V::boolean(true)},
        ParseCase{"booleanFalse", aBoolean, "FALSE", V::boolean(false)},
        ParseCase{"booleanOn", aBoolean, "on", std::nullopt},
        ParseCase{"booleanPadded", aBoolean, " true", std::nullopt},
        ParseCase{"stringEmpty", aString, "", V::string("")},
        ParseCase{"stringDigitsStayText", aString, "42", V::string("42")},
        ParseCase{"stringKeepsSpaces", aString, "  padded  ", V::string("  padded  ")},
        ParseCase{"dateRefused", V::date(QDateTime::fromSecsSinceEpoch(0, Qt::UTC)), "1970-01-01", std::nullopt},
        ParseCase{"dataRefused", V::data("ab"), "ab", std::nullopt},
        ParseCase{"nullRefused", V::null(), "null", std::nullopt},
        ParseCase{"arrayRefused", V::array({}), "[]", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

// Checked with std::isnan because an equality with NaN would fail even for a correct parse.
TEST(EditedText, NaNReadsAsNaNInAnyLetterCase)
{
    const auto parsed = DataInspectorView::parseEditedText("NaN", aReal);
    // Fatal on purpose: the next line dereferences the optional.
    ASSERT_TRUE(parsed.has_value());
    EXPECT_TRUE(std::isnan(*parsed->asReal()));
}

// The kinds that start with empty text here (data, date, null, array) are the ones the grammar
// table refuses to parse, so for them the empty text stands for no editable form.
TEST(EditText, StartsWithTheValuesOwnText)
{
    EXPECT_EQ(DataInspectorView::editText(V::string("text")), "text");
    EXPECT_EQ(DataInspectorView::editText(V::integer(-3)), "-3");
    EXPECT_EQ(DataInspectorView::editText(V::boolean(true)), "true");
    EXPECT_EQ(DataInspectorView::editText(V::data("x")), "");
    EXPECT_EQ(DataInspectorView::editText(V::date(QDateTime::fromSecsSinceEpoch(0, Qt::UTC))), "");
    EXPECT_EQ(DataInspectorView::editText(V::null()), "");
    EXPECT_EQ(DataInspectorView::editText(V::array({})), "");
}

TEST(EditText, RealsUseTheShortestTextThatReadsBack)
{
    // Whole numbers keep a ".0" so they still read as reals. The rows sit on both sides of each
    // switch to an exponent: 1e15 is written out but 1e16 is not, and 0.0001 is written out but
    // 0.00001 is not. One third needs sixteen digits to read back as the same double.
    const std::vector<std::pair<double, QString>> cases{
        {1.0, "1.0"},
        {0.1, "0.1"},
        {-2.5, "-2.5"},
        {1e15, "1000000000000000.0"},
        {1e16, "1e+16"},
        {0.0001, "0.0001"},
        {0.00001, "1e-05"},
        {-0.0, "-0.0"},
        {1.0 / 3.0, "0.3333333333333333"},
        {std::numeric_limits<double>::infinity(), "inf"},
        {std::nan(""), "nan"},
    };
    for (const auto& [number, text] : cases) {
        // This comparison alone pins the sign of -0.0: the numeric check below would accept 0.0 as
        // well, since the two compare equal.
        EXPECT_EQ(NumberText::doubleText(number), text);
        const auto back = NumberText::parseDouble(text);
        ASSERT_TRUE(back.has_value()) << text.toStdString();
        // NaN needs its own branch, as it is unequal even to itself.
        if (std::isnan(number))
            EXPECT_TRUE(std::isnan(*back));
        else
            EXPECT_EQ(*back, number) << text.toStdString();
    }
}

} // namespace
