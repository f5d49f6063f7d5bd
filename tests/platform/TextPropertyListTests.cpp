/*
 * Feeds literal old-style property lists to the text reader and compares the value tree, the key
 * order or the exact error message that comes back. Most tests call parseTextPropertyList
 * directly; the first goes through parsePropertyList and so also covers format detection. Both
 * return a result that tests true on success and otherwise carries an error. The last tests push
 * on limits: nesting depth, which must end in an error and not a crash, and the number of keys in
 * one dictionary.
 */
#include "platform/PropertyList.h"

#include <gtest/gtest.h>

using namespace quorvel;

namespace {

// What `simctl listapps` prints, trimmed to two apps.
const char* const kListApps = R"({
    "com.example.Notes" =     {
        ApplicationType = User;
        Bundle = "file:///Users/x/Library/Developer/CoreSimulator/Devices/ABC/data/Containers/Bundle/Application/DEF/Notes.app/";
        CFBundleDisplayName = Notes;
        CFBundleIdentifier = "com.example.Notes";
        CFBundleVersion = 42;
        GroupContainers =         {
            "group.com.example" = "file:///Users/x/Library/Developer/CoreSimulator/Devices/ABC/data/Containers/Shared/AppGroup/123/";
        };
        SBAppTags =         (
            hidden
        );
    };
    "com.apple.mobilesafari" =     {
        ApplicationType = System;
        CFBundleDisplayName = "Safari \U2014 Web";
        SBAppTags =         (
        );
    };
}
)";

// Folds both kinds of failure into the returned text, so a table test needs one comparison and a
// failing entry prints the parser's own message.
QString parsedString(const QByteArray& text)
{
    auto value = parseTextPropertyList(text);
    if (!value)
        return "error: " + value.error().message;
    // The parse can succeed with another kind of value, for example an array, and then there is no
    // string to dereference.
    if (!value->string())
        return "error: not a string";
    return *value->string();
}

} // namespace

TEST(TextPropertyList, ReadsListAppsOutput)
{
    // Starts as Xml on purpose: the check for Text below passes only if the parser really wrote to
    // it.
    PlistFormat format = PlistFormat::Xml;
    auto value = parsePropertyList(kListApps, &format);
    ASSERT_TRUE(value) << value.error().message.toStdString();
    EXPECT_EQ(format, PlistFormat::Text);

    const PlistDictionary& apps = *value->dictionary();
    // List equality is ordered, so this pins file order. Sorting would put com.apple.mobilesafari
    // first.
    EXPECT_EQ(apps.keys(), QStringList({"com.example.Notes", "com.apple.mobilesafari"}));
    const PlistDictionary& notes = *apps.find("com.example.Notes")->dictionary();
    EXPECT_EQ(notes.keys(),
              QStringList({"ApplicationType", "Bundle", "CFBundleDisplayName", "CFBundleIdentifier", "CFBundleVersion",
                           "GroupContainers", "SBAppTags"}));
    EXPECT_EQ(*notes.find("ApplicationType")->string(), "User");
    EXPECT_EQ(
        *notes.find("Bundle")->string(),
        "file:///Users/x/Library/Developer/CoreSimulator/Devices/ABC/data/Containers/Bundle/Application/DEF/Notes.app/");
    // The format has no numbers: they stay text.
    EXPECT_EQ(*notes.find("CFBundleVersion")->string(), "42");
    const PlistDictionary& groups = *notes.find("GroupContainers")->dictionary();
    EXPECT_EQ(groups.keys(), QStringList({"group.com.example"}));
    EXPECT_EQ(*notes.find("SBAppTags")->array(), PlistArray{PlistValue("hidden")});

    const PlistDictionary& safari = *apps.find("com.apple.mobilesafari")->dictionary();
    EXPECT_EQ(*safari.find("CFBundleDisplayName")->string(), QString::fromUtf8("Safari \u2014 Web"));
    // An empty list is still a present array, not a missing one.
    EXPECT_TRUE(safari.find("SBAppTags")->array()->empty());
}

TEST(TextPropertyList, DecodesQuotedStrings)
{
    // Raw literals hand their backslashes to the parser; ordinary literals are used where the
    // input needs a real newline or byte. Worked values: \012 is 10, a newline, and \101 is 65,
    // "A". The pair D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. The expected NUL is
    // appended as a QChar because a plain literal would end at it.
    const struct {
        QByteArray text;
        QString expected;
    } cases[] = {
        {R"("plain")", "plain"},
        {R"("")", ""},
        {R"("a\nb\tc")", "a\nb\tc"},
        {R"("\"quoted\" \\ back")", "\"quoted\" \\ back"},
        {R"("\a\b\f\r\v")", "\a\b\f\r\v"},
        {R"("\012\101\0")", QString("\nA") + QChar(0)},
        {R"("\1012")", "A2"}, // three octal digits at most
        {R"("\U00e9\U20AC")", QString::fromUtf8("é€")},
        {R"("\Ud83d\Ude00")", QString::fromUtf8("\xF0\x9F\x98\x80")}, // a surrogate pair
        {R"("\U41z")", "Az"}, // fewer than four digits
        {R"("\q\'")", "q'"}, // unknown escapes: the character
        {"\"caf\xC3\xA9 \xE2\x9C\x93\"", QString::fromUtf8("café ✓")},
        {"\"line\\\nnext\"", "line\nnext"},
        {R"('single "quoted"')", "single \"quoted\""},
        {"\"multi\nline\"", "multi\nline"},
        {"bare_$/:.-+09AZaz", "bare_$/:.-+09AZaz"},
        {"\xEF\xBB\xBF\"after BOM\"", "after BOM"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parsedString(c.text), c.expected) << c.text.toStdString();
}

TEST(TextPropertyList, ReadsDataArraysAndComments)
{
    // The brackets inside the comments would upset the nesting if they were read. The data mixes
    // letter case and is split by a space and a newline, yet gives the four bytes 0F A1 BC 23. The
    // comma before the closing bracket of list adds no item, so it holds four values.
    auto value = parseTextPropertyList(R"(
        // a line comment { not a dictionary
        {
            /* a block
               comment ( */
            data = <0fA1 bc
                    23>;
            empty = <>;
            list = ( one, "two", ( ), { }, );
            noTrailing = (a, b);
            "a" = first;
            "a" = second; // last wins, first place kept
            z = <00>;
        }
    )");
    ASSERT_TRUE(value) << value.error().message.toStdString();
    const PlistDictionary& root = *value->dictionary();
    EXPECT_EQ(root.keys(), QStringList({"data", "empty", "list", "noTrailing", "a", "z"}));
    EXPECT_EQ(*root.find("data")->data(), QByteArray("\x0F\xA1\xBC\x23"));
    EXPECT_EQ(*root.find("empty")->data(), QByteArray());
    const PlistArray& list = *root.find("list")->array();
    // Must stop the test on a mismatch, since the lines below index up to item 3.
    ASSERT_EQ(list.size(), 4u);
    EXPECT_EQ(*list[1].string(), "two");
    EXPECT_TRUE(list[2].array()->empty());
    EXPECT_TRUE(list[3].dictionary()->empty());
    EXPECT_EQ(root.find("noTrailing")->array()->size(), 2u);
    EXPECT_EQ(*root.find("a")->string(), "second");
}

TEST(TextPropertyList, ReadsABareDictionaryBodyAsAStringsFile)
{
    // No braces: a first string followed by "=" makes the whole input a dictionary body that ends
    // with the text. Without the "=", as in "a b" in the error table below, the first string is
    // the complete value.
    auto value = parseTextPropertyList("/* Localizable */\n\"greeting\" = \"Hello\";\nfarewell = Bye;\n");
    ASSERT_TRUE(value) << value.error().message.toStdString();
    EXPECT_EQ(value->dictionary()->keys(), QStringList({"greeting", "farewell"}));
    EXPECT_EQ(*value->dictionary()->find("farewell")->string(), "Bye");
}

TEST(TextPropertyList, ReportsErrorsWithTheirLine)
{
    const struct {
        QByteArray text;
        QString message;
    } cases[] = {
        {"", "The property list is empty."},
        {"  // only a comment\n", "The property list is empty."},
        {"{\n a = b\n}", "Missing \";\" after a dictionary value on line 3."},
        {"{\n a b; }", "Missing \"=\" after a dictionary key on line 2."},
        {"{\n a = b;\n", "The dictionary that starts here is not closed on line 1."},
        {"{ (a) = b; }", "Unexpected \"(\" where a dictionary key was expected on line 1."},
        {"(\n a\n b )", "Missing \",\" or \")\" after an array item on line 3."},
        {"(a,\n", "The array that starts here is not closed on line 1."},
        {"\n\n\"open", "The quoted string that starts here is not closed on line 3."},
        {"\"ends in escape\\", "The quoted string that starts here is not closed on line 1."},
        {"<0a1>", "Data holds an odd number of hexadecimal digits on line 1."},
        {"<0g>", "Unexpected \"g\" in data on line 1."},
        {"<0a", "The data that starts here is not closed on line 1."},
        {"{ a = b; }\n}", "Unexpected \"}\" after the end of the property list on line 2."},
        {"a b", "Unexpected \"b\" after the end of the property list on line 1."},
        {"a = b", "Missing \";\" after a dictionary value on line 1."},
        {"{ a = ; }", "Unexpected \";\" where a value was expected on line 1."},
        {"{ a = ", "The property list ends where a value was expected on line 1."},
        {"\n/* open", "The comment that starts here is not closed on line 2."},
        {"\x01", "Unexpected byte 0x01 where a value was expected on line 1."},
        {"{ a = \xC3\xA9; }", "Unexpected byte 0xc3 where a value was expected on line 1."},
        {"(a) = b;", "Unexpected \"=\" after the end of the property list on line 1."},
    };
    for (const auto& c : cases) {
        auto value = parseTextPropertyList(c.text);
        ASSERT_FALSE(value) << c.text.toStdString();
        EXPECT_EQ(value.error().message, c.message) << c.text.toStdString();
    }
}

TEST(TextPropertyList, RefusesDeepNestingWithoutExhaustingTheStack)
{
    // Builds balanced brackets: depth 3 gives "((()))".
    auto nested = [](int depth) {
        return QByteArray("(").repeated(depth) + QByteArray(")").repeated(depth);
    };
    // The limit is inclusive: exactly kMaxPlistDepth levels parse and one more fails. The expected
    // text below spells out 512, so it must be kept in step with the constant.
    EXPECT_TRUE(parseTextPropertyList(nested(kMaxPlistDepth)));
    for (int depth : {kMaxPlistDepth + 1, 1000000}) {
        auto value = parseTextPropertyList(nested(depth));
        ASSERT_FALSE(value);
        EXPECT_EQ(value.error().message, "The property list is nested more than 512 levels deep on line 1.");
    }
    // These dictionaries are never closed, yet the depth error must win, because reading has to
    // stop at the limit long before the end of the text.
    auto dictionaries = parseTextPropertyList(QByteArray("{a=").repeated(100000));
    ASSERT_FALSE(dictionaries);
    EXPECT_TRUE(dictionaries.error().message.startsWith("The property list is nested more than 512 levels deep"));
}

TEST(TextPropertyList, ReadsManyKeysInLinearTime)
{
    // Guards the dictionary's index: a quadratic insert would take minutes here.
    QByteArray text("{");
    // The keys are all different, so each insert has to find that its key is new. Comparing with
    // every earlier key would take about 5 billion comparisons for 100000 keys.
    for (int i = 0; i < 100000; ++i)
        text += "k" + QByteArray::number(i) + " = v;";
    text += "}";
    auto value = parseTextPropertyList(text);
    ASSERT_TRUE(value);
    EXPECT_EQ(value->dictionary()->size(), 100000u);
    EXPECT_EQ(value->dictionary()->entries().back().first, "k99999");
}
