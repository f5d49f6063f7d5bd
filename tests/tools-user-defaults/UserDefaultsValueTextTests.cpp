// The value logic of the editor: editable kinds, parsing typed text per kind, edit and preview
// texts, the listing of read-only contents, copy texts and the XML text of one value.
#include "tools/user-defaults/ISO8601DateTime.h"
#include "tools/user-defaults/SimulatorUserDefaultsService.h"
#include "tools/user-defaults/UserDefaultsEditableKind.h"
#include "tools/user-defaults/UserDefaultsValueText.h"

#include "TestSupport.h"

#include "platform/PropertyList.h"

#include <gtest/gtest.h>

#include <QTimeZone>

#include <limits>

namespace quorvel::test {
namespace {

using K = UserDefaultsEditableKind;
using V = StructuredValue;
using Parsed = std::expected<V, UserDefaultsError>;

// The zone is given explicitly because QDateTime otherwise takes the parts as local time, and the
// expected dates would then shift with the zone of the machine that runs the tests.
QDateTime utc(int year, int month, int day, int hour, int minute, int second)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second), QTimeZone::utc());
}

// MARK: parsing, one table per kind

struct ParseCase {
    // Ends up in the GoogleTest name of the case, so it must be a non-empty ASCII identifier that
    // is unique within its table. A blank or a hyphen here breaks the registration of the suite.
    const char* name;
    QString text;
    std::optional<V> value; // none: refused with the kind's message
};

// Replaces GoogleTest's running index with the row's name, so a failure reads
// Texts/ParseBoolTest.acceptsTheSixWords/yesInBlanks and a row can be picked with a test filter.
std::string caseName(const ::testing::TestParamInfo<ParseCase>& info)
{
    return info.param.name;
}

// Compares the whole expected object and not just its success. A refused row passes only if the
// error is InvalidValue with exactly this message, and an accepted row only if both the kind and
// the value agree.
void expectParse(K kind, const QString& message, const ParseCase& c)
{
    const auto parsed = parse(kind, c.text);
    if (c.value)
        EXPECT_EQ(parsed, Parsed(*c.value));
    else
        EXPECT_EQ(parsed, Parsed(std::unexpected(UserDefaultsError::InvalidValue{message})));
}

// Each kind has its own empty fixture class because GoogleTest ties a parameter table to the
// class. One shared class would run every table through every kind's test.
class ParseStringTest : public ::testing::TestWithParam<ParseCase> { };
TEST_P(ParseStringTest, isTakenAsTyped)
{
    // The message stays empty because this table has no refused row. A row with no value added
    // here would be compared with an InvalidValue whose text is empty.
    expectParse(K::string, {}, GetParam());
}
// Blanks at either end and the line break must survive, whereas the tables of the other kinds
// expect surrounding blanks to be dropped. The empty text is a value here and a refusal in those
// tables.
INSTANTIATE_TEST_SUITE_P(Texts, ParseStringTest,
                         ::testing::Values(ParseCase{"empty", "", V::string("")},
                                           ParseCase{"blanksKept", "  a b \n", V::string("  a b \n")},
                                           ParseCase{"looksLikeNumber", "42", V::string("42")}),
                         caseName);

class ParseBoolTest : public ::testing::TestWithParam<ParseCase> { };
TEST_P(ParseBoolTest, acceptsTheSixWords)
{
    expectParse(K::boolean, "Enter true or false.", GetParam());
}
// The words match in any letter case and after trimming, which takes tabs and line breaks too:
// "0\n" is false. Other numbers such as 2 are refused, not read as true.
INSTANTIATE_TEST_SUITE_P(
    Texts, ParseBoolTest,
    ::testing::Values(ParseCase{"yesInBlanks", "  YES \t", V::boolean(true)}, ParseCase{"True", "True", V::boolean(true)},
                      ParseCase{"one", "1", V::boolean(true)}, ParseCase{"False", "False", V::boolean(false)},
                      ParseCase{"no", "no", V::boolean(false)}, ParseCase{"zero", "0\n", V::boolean(false)},
                      ParseCase{"two", "2", std::nullopt}, ParseCase{"empty", "", std::nullopt},
                      ParseCase{"on", "on", std::nullopt}),
    caseName);

class ParseIntTest : public ::testing::TestWithParam<ParseCase> { };
TEST_P(ParseIntTest, acceptsSignedDecimalDigitsIn64Bits)
{
    expectParse(K::integer, "Enter a whole number.", GetParam());
}
// The range is not symmetric: 9223372036854775808 is one past the largest value, yet the same
// digits with a minus are the smallest. Code that reads the digits as a signed number first and
// negates afterwards would lose that last row. The Arabic-Indic digits for 42 count as digits in
// Unicode, so a plain Unicode digit test would let them in.
INSTANTIATE_TEST_SUITE_P(
    Texts, ParseIntTest,
    ::testing::Values(ParseCase{"plus42", "+42", V::integer(42)}, ParseCase{"minusZero", "-0", V::integer(0)},
                      ParseCase{"inBlanks", " 7 ", V::integer(7)},
                      ParseCase{"largest", "9223372036854775807", V::integer(std::numeric_limits<std::int64_t>::max())},
                      ParseCase{"smallest", "-9223372036854775808", V::integer(std::numeric_limits<std::int64_t>::min())},
                      ParseCase{"overflow", "9223372036854775808", std::nullopt},
                      ParseCase{"fraction", "4.0", std::nullopt}, ParseCase{"exponent", "1e3", std::nullopt},
                      ParseCase{"empty", "", std::nullopt}, ParseCase{"signOnly", "-", std::nullopt},
                      ParseCase{"hex", "0x10", std::nullopt}, ParseCase{"arabicDigits", "\u0664\u0662", std::nullopt}),
    caseName);

class ParseDoubleTest : public ::testing::TestWithParam<ParseCase> { };
TEST_P(ParseDoubleTest, acceptsFiniteCLocaleNumbers)
{
    expectParse(K::real, "Enter a finite number.", GetParam());
}
// Qt's own number conversion reads "inf" and "nan", so finiteness has to be checked separately.
// 1e999 lies beyond the largest double, about 1.8e308. A whole number such as "3" still becomes a
// real, never an integer.
INSTANTIATE_TEST_SUITE_P(
    Texts, ParseDoubleTest,
    ::testing::Values(ParseCase{"exponent", "1e3", V::real(1000)}, ParseCase{"negative", " -2.5 ", V::real(-2.5)},
                      ParseCase{"whole", "3", V::real(3)}, ParseCase{"inf", "inf", std::nullopt},
                      ParseCase{"nan", "nan", std::nullopt}, ParseCase{"overflow", "1e999", std::nullopt},
                      ParseCase{"comma", "1,5", std::nullopt}, ParseCase{"trailing", "1.5x", std::nullopt},
                      ParseCase{"empty", "", std::nullopt}),
    caseName);

class ParseDateTest : public ::testing::TestWithParam<ParseCase> { };
TEST_P(ParseDateTest, acceptsISO8601WithoutFractions)
{
    expectParse(K::date, "Enter a date like 2026-09-28T10:00:00Z.", GetParam());
}
// Offsets are subtracted to reach UTC: 12:30 at +0230 and 05:00 at -0500 are both 10:00Z. The
// accepted form is narrower than ISO 8601, as an offset with a colon is refused. Impossible dates
// such as February 30 are refused as well, not rolled over into March.
INSTANTIATE_TEST_SUITE_P(
    Texts, ParseDateTest,
    ::testing::Values(ParseCase{"utc", "2026-09-28T10:00:00Z", V::date(utc(2026, 9, 28, 10, 0, 0))},
                      ParseCase{"inBlanks", " 2026-09-28T10:00:00Z\n", V::date(utc(2026, 9, 28, 10, 0, 0))},
                      ParseCase{"offset", "2026-09-28T12:30:00+0230", V::date(utc(2026, 9, 28, 10, 0, 0))},
                      ParseCase{"negativeOffset", "2026-09-28T05:00:00-0500", V::date(utc(2026, 9, 28, 10, 0, 0))},
                      ParseCase{"fraction", "2026-09-28T10:00:00.5Z", std::nullopt},
                      ParseCase{"blankForT", "2026-09-28 10:00:00Z", std::nullopt},
                      ParseCase{"offsetWithColon", "2026-09-28T10:00:00+02:00", std::nullopt},
                      ParseCase{"noZone", "2026-09-28T10:00:00", std::nullopt},
                      ParseCase{"february30", "2026-02-30T10:00:00Z", std::nullopt},
                      ParseCase{"hour24", "2026-09-28T24:00:00Z", std::nullopt},
                      ParseCase{"lowerT", "2026-09-28t10:00:00Z", std::nullopt},
                      ParseCase{"dateOnly", "2026-09-28", std::nullopt}),
    caseName);

// MARK: kinds and edit texts

TEST(UserDefaultsValueTextTest, kindsHaveTheirRawValuesAndOnlyScalarsAreEditable)
{
    QStringList raw;
    // The texts are collected in iteration order and compared as one list, so this also pins the
    // order of the kinds, not only their names.
    for (K kind : allUserDefaultsEditableKinds) {
        raw << rawValue(kind) + "/" + title(kind);
        EXPECT_EQ(userDefaultsEditableKindFromRawValue(rawValue(kind)), kind);
    }
    EXPECT_EQ(raw, QStringList({"string/String", "bool/Bool", "int/Int", "double/Double", "date/Date"}));
    // "Bool" is a title, not a raw value; the lookup must not accept one for the other or ignore
    // letter case.
    EXPECT_EQ(userDefaultsEditableKindFromRawValue("Bool"), std::nullopt);

    EXPECT_EQ(editableKind(V::string("")), K::string);
    EXPECT_EQ(editableKind(V::boolean(true)), K::boolean);
    // The same number gives a different kind depending on how it is stored, so an edit cannot
    // silently turn an integer into a double.
    EXPECT_EQ(editableKind(V::integer(1)), K::integer);
    EXPECT_EQ(editableKind(V::real(1)), K::real);
    EXPECT_EQ(editableKind(V::date(utc(2026, 1, 1, 0, 0, 0))), K::date);
    // The two functions must agree on what is read-only: a value without an editable kind has no
    // edit text either.
    for (const V& readOnly : {V::data("x"), V::array({}), V::dictionary({}), V::null()}) {
        EXPECT_EQ(editableKind(readOnly), std::nullopt);
        EXPECT_EQ(editableText(readOnly), std::nullopt);
    }
}

TEST(UserDefaultsValueTextTest, editTextsParseBackToTheSameValue)
{
    // A whole double keeps its ".0", which tells it apart from an integer on screen, and exponents
    // have at least two digits, as in "-2.5e-07".
    const std::vector<std::pair<V, QString>> cases{
        {V::string(" a\nb "), " a\nb "},
        {V::integer(-12), "-12"},
        {V::real(1), "1.0"},
        {V::real(0.1), "0.1"},
        {V::real(1e20), "1e+20"},
        {V::real(-2.5e-7), "-2.5e-07"},
        {V::boolean(true), "true"},
        {V::boolean(false), "false"},
        {V::date(utc(2026, 9, 28, 10, 0, 0)), "2026-09-28T10:00:00Z"},
        {V::date(utc(1901, 1, 2, 3, 4, 5)), "1901-01-02T03:04:05Z"},
    };
    for (const auto& [value, text] : cases) {
        EXPECT_EQ(editableText(value), text);
        // Dereferencing the kind is valid only for editable values, so no container, data or null
        // may be added to this table.
        EXPECT_EQ(parse(*editableKind(value), text), Parsed(value)) << text.toStdString();
    }
    // A date loses its fraction of a second, rounded down also before 1970.
    EXPECT_EQ(editableText(V::date(QDateTime::fromMSecsSinceEpoch(1'999, QTimeZone::utc()))), "1970-01-01T00:00:01Z");
    // One millisecond before the epoch belongs to the second 23:59:59. Cutting the fraction off
    // towards zero would give 1970-01-01T00:00:00Z, a later moment than the stored one.
    EXPECT_EQ(editableText(V::date(QDateTime::fromMSecsSinceEpoch(-1, QTimeZone::utc()))), "1969-12-31T23:59:59Z");
    // The double's text is independent of the user's locale.
    const QLocale before;
    // German writes 1.5 as "1,5", which the double parser refuses, so a localised edit text could
    // not be saved again unchanged.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(editableText(V::real(1.5)), "1.5");
    // The default locale belongs to the whole process, so it must be put back for later tests. The
    // check above is an EXPECT for this reason: a failing ASSERT would return before this line.
    QLocale::setDefault(before);
}

TEST(UserDefaultsValueTextTest, displayTextsPreviewEachKindOnOneLine)
{
    // Data shows at most eight bytes in hex: eight fit without a mark, and the ninth adds only the
    // ellipsis. The count before them is always the full size.
    const std::vector<std::pair<V, QString>> cases{
        {V::string("a\nb"), "a\u23CEb"},
        {V::array({V::integer(1)}), "1 item"},
        {V::array({}), "0 items"},
        {V::dictionary({{"k", V::null()}}), "1 key"},
        {V::dictionary({{"a", V::null()}, {"b", V::null()}}), "2 keys"},
        {V::data({}), "0 bytes"},
        {V::data("\xab"), "1 byte \u00B7 ab"},
        {V::data(QByteArray::fromHex("0001020304050607")), "8 bytes \u00B7 00 01 02 03 04 05 06 07"},
        {V::data(QByteArray::fromHex("000102030405060708")), "9 bytes \u00B7 00 01 02 03 04 05 06 07 \u2026"},
        {V::integer(7), "7"},
        {V::boolean(false), "false"},
        {V::real(2), "2.0"},
        {V::null(), ""},
    };
    for (const auto& [value, text] : cases)
        EXPECT_EQ(displayText(value), text);
}

// MARK: content lines

TEST(UserDefaultsValueTextTest, contentLinesIndentEachLevelAndStopAtTheLimit)
{
    const V value = V::dictionary({{"k", V::array({V::string("a"), V::string("b")})}});
    EXPECT_EQ(contentLines(value, 0, 200),
              QStringList({"Dictionary (1)", "  k: Array (2)", "    [0] String a", "    [1] String b"}));
    // The second argument is the starting depth, two blanks for each level, so depth 1 shifts the
    // header as well. The Null line ends in a blank because the kind is followed by an empty
    // preview.
    EXPECT_EQ(contentLines(V::array({V::null(), V::data("\x01"), V::date(utc(2026, 9, 28, 10, 0, 0))}), 1, 200),
              QStringList({"  Array (3)", "    [0] Null ", "    [1] Data 1 byte \u00B7 01",
                           "    [2] Date 2026-09-28T10:00:00Z"}));

    V::Array many;
    for (int i = 0; i < 500; ++i)
        many.push_back(V::integer(i));
    // The full listing would have 501 lines, the header and 500 items. The limit keeps 200 of them
    // and the mark comes on top, hence 201. The header takes index 0, so index 199 holds item 198.
    const QStringList cut = contentLines(V::array(many), 0, 200);
    ASSERT_EQ(cut.size(), 201);
    EXPECT_EQ(cut[199], "  [198] Int 198");
    EXPECT_EQ(cut.last(), "\u2026");
    // Two lines under a limit of 3 end without a mark. With a limit of 2 the same listing is
    // complete too, but it gets the mark because it fills the limit.
    EXPECT_EQ(contentLines(V::array({V::integer(1)}), 0, 3), QStringList({"Array (1)", "  [0] Int 1"}));
    EXPECT_EQ(contentLines(V::array({V::integer(1)}), 0, 2), QStringList({"Array (1)", "  [0] Int 1", "\u2026"}))
        << "a listing that reaches the limit ends with the mark";
}

// MARK: copy and XML texts

TEST(UserDefaultsValueTextTest, copyTextsAndTheXmlTextOfOneValue)
{
    const V dictionary = V::dictionary({{"a", V::integer(1)}});
    const QString xml = copyText(dictionary);
    EXPECT_TRUE(xml.startsWith("<?xml")) << xml.toStdString();
    // Parsing the text back checks its content without fixing the layout of the XML.
    const auto parsed = parsePropertyList(xml.toUtf8());
    ASSERT_TRUE(parsed && parsed->dictionary());
    EXPECT_EQ(*parsed->dictionary()->find("a"), PlistValue(1));

    EXPECT_EQ(copyText(V::dictionary({{"k", V::array({V::null()})}})), "1 key") << "its XML fails: the preview";
    // Copied data is the complete hex without blanks or a byte count, unlike the shortened
    // preview.
    EXPECT_EQ(copyText(V::data(QByteArray::fromHex("00ff10"))), "00ff10");
    EXPECT_EQ(copyText(V::real(0.25)), "0.25");
    EXPECT_EQ(copyText(V::string("a\nb")), "a\nb");
    EXPECT_EQ(copyText(V::null()), "");

    using E = UserDefaultsError;
    EXPECT_EQ(propertyListText(V::null()), std::unexpected(E(E::UnsupportedValue{})));
    EXPECT_EQ(propertyListText(V::real(std::numeric_limits<double>::infinity())),
              std::unexpected(E(E::InvalidValue{"Enter a finite number."})));
    EXPECT_EQ(propertyListText(V::array({V::null()})), std::unexpected(E(E::UnsupportedValue{})));
    // Each letter takes one byte in UTF-8, so the string alone fills the limit and the XML around
    // it is certain to exceed it, whatever the limit is.
    EXPECT_EQ(propertyListText(V::string(QString(SimulatorUserDefaultsService::maximumPayloadSize, u'a'))),
              std::unexpected(E(E::ValueTooLarge{})));
    EXPECT_TRUE(propertyListText(V::string("x"))->contains("<string>x</string>"));
}

TEST(UserDefaultsValueTextTest, countTexts)
{
    // Only 1 takes the singular; 0 takes the plural. The caller supplies both forms, so irregular
    // plurals need no rule here.
    EXPECT_EQ(countText(1, "key", "keys"), "1 key");
    EXPECT_EQ(countText(0, "key", "keys"), "0 keys");
    EXPECT_EQ(countText(12, "key", "keys"), "12 keys");
}

} // namespace
} // namespace quorvel::test
