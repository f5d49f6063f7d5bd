// The value tree: conversions from and to parsed documents, equality, and the one edit.
#include "DataInspectorTestSupport.h"

#include "tools/data-inspector/JSONText.h"
#include "values/StructuredValue.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>
#include <stop_token>

using namespace quorvel;
using quorvel::test::pairs;

namespace {

using V = StructuredValue;
using P = StructuredValuePathComponent;

// Goes through both steps, text to parsed document to value tree. A function that returns a value
// cannot use the ASSERT macros, so a failed step is recorded with EXPECT and a null stands in for
// its result. The calling test then runs on instead of reading an empty result.
V json(const char* text)
{
    auto parsed = JSONText::parse(QByteArray(text));
    EXPECT_TRUE(parsed.has_value()) << text;
    auto value = V::fromJSON(parsed.value_or(nlohmann::json()));
    EXPECT_TRUE(value.has_value());
    return value.value_or(V::null());
}

// Lists the keys in stored order, with repeated ones kept, so a test can check sorting. The value
// must be a dictionary, because the result of asDictionary() is dereferenced unchecked.
QStringList keys(const V& value)
{
    QStringList names;
    for (const auto& pair : *value.asDictionary())
        names << pair.key;
    return names;
}

// Takes the library's own parser as the reference, so no expected trees are written out by hand.
// The texts cover a bare scalar at the root, empty containers, mixed nesting and repeated keys.
TEST(JSONTextParse, BuildsWhatNlohmannsOwnParserBuilds)
{
    for (const char* text : {"0", "-1.5e3", "\"text\"", "null", "[]", "{}", "[1, [2, [3, {}]], {\"a\": [true, null]}]",
                             R"({"a": 1, "b": {"c": [1, 2, {"d": "e"}]}, "f": []})",
                             // A repeated key keeps its place and takes the later value.
                             R"({"a": 1, "b": 2, "a": {"c": [3]}})", R"([{"k": 1, "k": 2}, {"k": 3}])"}) {
        const auto parsed = JSONText::parse(QByteArray(text));
        ASSERT_TRUE(parsed.has_value()) << text;
        EXPECT_EQ(*parsed, nlohmann::json::parse(text)) << text;
    }
    const auto malformed = JSONText::parse(QByteArray(R"({"a": })"));
    ASSERT_FALSE(malformed.has_value());
    // Column 7 counts from one and is the closing brace, where a value was due. Just the start of
    // the message is compared, which leaves the rest of its wording free.
    EXPECT_TRUE(malformed.error().startsWith("[json.exception.parse_error.101] parse error at line 1, column 7"));
}

// The limit falls on what a level holds, not on the brackets alone. 513 arrays pass when the
// innermost is empty, but a 514th array or a 1 inside the 513th is refused. In the last case the
// object is itself level 513 and holds a member, so it is refused too.
TEST(JSONTextParse, TakesUpTo513LevelsWithNothingInTheDeepestOne)
{
    const auto nested = [](int depth, const QByteArray& inner) {
        return QByteArray(depth, '[') + inner + QByteArray(depth, ']');
    };
    const QString tooDeep = QStringLiteral("The document is nested more than 512 levels deep.");
    EXPECT_TRUE(JSONText::parse(nested(513, {})).has_value());
    EXPECT_EQ(JSONText::parse(nested(514, {})).error(), tooDeep);
    EXPECT_TRUE(JSONText::parse(nested(512, "1")).has_value());
    EXPECT_EQ(JSONText::parse(nested(513, "1")).error(), tooDeep);
    EXPECT_EQ(JSONText::parse(nested(512, R"({"k": 1})")).error(), tooDeep);
}

// How its time grows with the array is data_inspector_growth_bench's JSON.
TEST(JSONTextParse, ReadsALongArrayOfObjectsWhole)
{
    // The separator goes before each element except the first, so the text has no trailing comma,
    // which JSON does not allow.
    const auto document = [](int count) {
        QByteArray text = "[";
        for (int i = 0; i < count; ++i)
            text += (i ? ",\n" : "") + QByteArray(R"({"id": )") + QByteArray::number(i)
                + R"(, "name": "item", "enabled": true})";
        return text + "]";
    };
    for (const int count : {5000, 80000}) {
        const auto parsed = JSONText::parse(document(count));
        ASSERT_TRUE(parsed.has_value());
        ASSERT_EQ(parsed->size(), std::size_t(count));
    }
}

TEST(JSONTextParse, AStopRequestEndsIt)
{
    QByteArray text = "[";
    for (int i = 0; i < 100000; ++i)
        text += "1,";
    // The loop leaves a comma after its last element, so one more element has to close the array,
    // making 100001 in all.
    text += "1]";
    std::stop_source stop;
    // The stop is requested before parsing starts, so the outcome does not depend on timing.
    // Parsing the same text without a token then shows that the stop, and not the text, ended the
    // first attempt.
    stop.request_stop();
    EXPECT_FALSE(JSONText::parse(text, stop.get_token()).has_value());
    EXPECT_TRUE(JSONText::parse(text).has_value());
}

// These comparisons check the kind as well as the number, since an integer 1 and a real 1.0 are
// unequal here. The smallest 64-bit signed number must still come out as an integer.
TEST(StructuredValueConversion, JSONNumbersKeepTheirKindAndBooleansStayBooleans)
{
    EXPECT_EQ(json("true"), V::boolean(true));
    EXPECT_EQ(json("1"), V::integer(1));
    EXPECT_EQ(json("1.0"), V::real(1.0));
    EXPECT_EQ(json("-9223372036854775808"), V::integer(std::numeric_limits<std::int64_t>::min()));
    // Beyond the signed range only a real can hold it.
    EXPECT_EQ(json("18446744073709551615"), V::real(18446744073709551615.0));
    EXPECT_EQ(json("null"), V::null());
    EXPECT_EQ(json("\"a/b\""), V::string(QStringLiteral("a/b")));
}

// Capital B (U+0042) comes before a (U+0061) and b (U+0062), so an order that ignored case would
// fail. Both sources give the keys in another order, which shows that the conversion does the
// sorting.
TEST(StructuredValueConversion, DictionariesAreSortedByCodePointWhateverTheSource)
{
    EXPECT_EQ(keys(json(R"({"b": 1, "a": 2, "B": 3})")), (QStringList{"B", "a", "b"}));

    PlistDictionary plist;
    plist.insert(QStringLiteral("b"), PlistValue(2.5));
    plist.insert(QStringLiteral("a"), PlistValue(true));
    plist.insert(QStringLiteral("B"), PlistValue(PlistArray{PlistValue(1), PlistValue("x")}));
    const V tree = V::fromPropertyList(PlistValue(std::move(plist)));
    EXPECT_EQ(keys(tree), (QStringList{"B", "a", "b"}));
    EXPECT_EQ(*tree.valueAt({P::key("b")}), V::real(2.5));
    EXPECT_EQ(*tree.valueAt({P::key("a")}), V::boolean(true));
    EXPECT_EQ(*tree.valueAt({P::key("B"), P::index(1)}), V::string("x"));
}

// JSON has no type for either: the date becomes ISO 8601 text in UTC and the bytes become Base64.
TEST(StructuredValueConversion, JSONObjectsWriteDatesAndBytesAsText)
{
    const V tree = pairs({{"when", V::date(QDateTime(QDate(2026, 9, 28), QTime(10, 0), Qt::UTC))},
                          {"bytes", V::data(QByteArrayLiteral("abc"))}});
    const nlohmann::json object = tree.jsonObject();
    EXPECT_EQ(object["when"], "2026-09-28T10:00:00Z");
    EXPECT_EQ(object["bytes"], "YWJj");
}

// The tree itself can hold the same key twice. Both conversions reduce the three pairs to two
// entries, and k ends up as 3 rather than 1.
TEST(StructuredValueConversion, TheLaterOfTwoEqualKeysWins)
{
    const V tree = pairs({{"k", V::integer(1)}, {"other", V::integer(2)}, {"k", V::integer(3)}});

    const auto plist = tree.propertyListObject();
    ASSERT_TRUE(plist.has_value());
    EXPECT_EQ(plist->dictionary()->size(), 2u);
    EXPECT_EQ(*plist->dictionary()->find("k")->integer(), 3);

    const nlohmann::json object = tree.jsonObject();
    EXPECT_EQ(object.size(), 2u);
    EXPECT_EQ(object["k"], 3);
}

// The null sits in an array inside a dictionary, so one null at depth must fail the whole
// conversion with a message instead of being dropped.
TEST(StructuredValueConversion, NullHasNoPropertyListForm)
{
    const auto converted = pairs({{"a", V::array({V::integer(1), V::null()})}}).propertyListObject();
    ASSERT_FALSE(converted.has_value());
    EXPECT_FALSE(converted.error().isEmpty());
}

// MARK: equality

TEST(StructuredValueEquality, OrderCountsTextsCompareCanonicallyRealsNumerically)
{
    EXPECT_NE(pairs({{"a", V::integer(1)}, {"b", V::integer(2)}}), pairs({{"b", V::integer(2)}, {"a", V::integer(1)}}));
    // "é" precomposed and as e with a combining accent.
    EXPECT_EQ(V::string(QString::fromUtf8("\xc3\xa9")), V::string(QString::fromUtf8("e\xcc\x81")));
    EXPECT_EQ(pairs({{"\xc3\xa9", V::null()}}), pairs({{"e\xcc\x81", V::null()}}));
    EXPECT_EQ(V::real(0.0), V::real(-0.0));
    EXPECT_NE(V::real(std::nan("")), V::real(std::nan("")));
    EXPECT_NE(V::integer(1), V::real(1.0));
    EXPECT_NE(V::boolean(true), V::integer(1));
    EXPECT_EQ(V::data("ab"), V::data("ab"));
    EXPECT_EQ(V::null(), V::null());
    EXPECT_EQ(P::key(QString::fromUtf8("\xc3\xa9")), P::key(QString::fromUtf8("e\xcc\x81")));
    // A path component's kind is part of its identity, so the text 0 never stands for the position
    // 0.
    EXPECT_NE(P::key("0"), P::index(0));
}

// MARK: replacing

struct ReplaceCase {
    // Becomes the last part of the test's name, so it must be unique in the table and keep to
    // letters, digits and underscores.
    const char* name;
    StructuredValue::Path path;
    V newValue;
    bool refused;
};

// Built on first use and shared by the cases. It is const and replacing() returns a new tree, so
// no case can disturb another.
const V& sample()
{
    static const V tree = pairs({
        {"list", V::array({V::integer(1), V::string("two"), V::boolean(false)})},
        {"name", V::string("old")},
        {"nested", pairs({{"when", V::date(QDateTime::fromSecsSinceEpoch(0, Qt::UTC))}, {"nothing", V::null()}})},
    });
    return tree;
}

class Replacing : public ::testing::TestWithParam<ReplaceCase> { };

TEST_P(Replacing, ExchangesOnlyALeafOfTheSameKind)
{
    const ReplaceCase& c = GetParam();
    const auto replaced = sample().replacing(c.path, c.newValue);
    if (c.refused) {
        EXPECT_FALSE(replaced.has_value());
        // A refused path may lead to no value at all, so the lookups below must not run for it.
        return;
    }
    ASSERT_TRUE(replaced.has_value());
    EXPECT_EQ(*replaced->valueAt(c.path), c.newValue);
    // Everything else is as it was: putting the old leaf back gives the original tree.
    const auto restored = replaced->replacing(c.path, *sample().valueAt(c.path));
    ASSERT_TRUE(restored.has_value());
    EXPECT_EQ(*restored, sample());
}

// The list has indexes 0 to 2, so 5 and -1 both miss. In keyInAnArray the new value has the same
// kind as element 0, so the refusal must come from the key itself. A null is refused even when the
// new value is also null, and a container even when the new one has its kind.
INSTANTIATE_TEST_SUITE_P(
    Paths, Replacing,
    ::testing::Values(ReplaceCase{"stringWithString", {P::key("name")}, V::string("new"), false},
                      ReplaceCase{"arrayElement", {P::key("list"), P::index(1)}, V::string("2"), false},
                      ReplaceCase{"nestedDate",
                                  {P::key("nested"), P::key("when")},
                                  V::date(QDateTime::fromSecsSinceEpoch(5, Qt::UTC)),
                                  false},
                      ReplaceCase{"stringWithInteger", {P::key("name")}, V::integer(1), true},
                      ReplaceCase{"indexPastTheEnd", {P::key("list"), P::index(5)}, V::integer(1), true},
                      ReplaceCase{"negativeIndex", {P::key("list"), P::index(-1)}, V::integer(1), true},
                      ReplaceCase{"keyInAnArray", {P::key("list"), P::key("0")}, V::integer(1), true},
                      ReplaceCase{"indexInADictionary", {P::index(0)}, V::integer(1), true},
                      ReplaceCase{"missingKey", {P::key("absent")}, V::string("x"), true},
                      ReplaceCase{"throughALeaf", {P::key("name"), P::index(0)}, V::string("x"), true},
                      ReplaceCase{"wholeDictionary", {}, pairs({}), true},
                      ReplaceCase{"wholeArray", {P::key("list")}, V::array({}), true},
                      ReplaceCase{"nullLeaf", {P::key("nested"), P::key("nothing")}, V::null(), true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(StructuredValueReplacing, TheEmptyPathReplacesALeafRootAndTheFirstEqualKeyIsTheOneChanged)
{
    EXPECT_EQ(V::string("a").replacing({}, V::string("b")), V::string("b"));
    // The numbers are equal, but a real cannot give way to an integer.
    EXPECT_EQ(V::real(1).replacing({}, V::integer(1)), std::nullopt);

    const V twice = pairs({{"k", V::integer(1)}, {"k", V::integer(2)}});
    const auto replaced = twice.replacing({P::key("k")}, V::integer(9));
    ASSERT_TRUE(replaced.has_value());
    EXPECT_EQ(*replaced, pairs({{"k", V::integer(9)}, {"k", V::integer(2)}}));
}

TEST(StructuredValueReplacing, CopiesOnlyTheContainersOnThePathAndSharesTheRest)
{
    const V tree = json(R"({"a": [{"x": 1, "y": [1, 2]}, {"x": 2, "y": [3, {"z": true}]}], "b": {"c": "t", "d": []}})");
    const StructuredValue::Path path{P::key("a"), P::index(1), P::key("x")};
    const auto replaced = tree.replacing(path, V::integer(5));
    ASSERT_TRUE(replaced.has_value());
    // The places listed are the containers the path runs through: the root, a, and the second
    // element of a. Siblings such as the first element of a, the y array and b must stay shared
    // with the original.
    expectSharedBut(tree, *replaced, {"", R"(["a"])", R"(["a"][1])"});
    EXPECT_EQ(*replaced->valueAt(path), V::integer(5));
    EXPECT_EQ(*tree.valueAt(path), V::integer(2)) << "the original is left as it was";
    // A copy shares all of it, and still compares by what it holds.
    const V copy = tree;
    expectSharedBut(tree, copy, {});
    // Equality counts key order, yet this text with its keys swapped still matches, because
    // converting from JSON sorts them.
    EXPECT_EQ(copy,
              json(R"({"b": {"d": [], "c": "t"}, "a": [{"y": [1, 2], "x": 1}, {"y": [3, {"z": true}], "x": 2}]})"));
}

} // namespace
