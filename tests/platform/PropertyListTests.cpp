/*
 * Checks the reading and writing of property lists in XML and binary form by feeding in bytes and
 * comparing the resulting value tree or the exact error message. Good input comes from short
 * documents wrapped as XML, from binary objects laid out by hand, or from the writers, whose
 * output is parsed again and compared with the tree it came from. Damaged input is built by hand
 * or by altering a good file, since the writers would not produce it. The tests share helpers but
 * no state, so their order does not matter.
 */
#include "TestSupport.h"

#include "platform/PropertyList.h"
#include "platform/XMLPropertyListParser.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <optional>

using namespace quorvel;

namespace {

// Wraps one value in an XML declaration and a plist element. The body is a C string, so it ends at
// its first NUL, and callers that build it as a QByteArray pass constData().
QByteArray xml(const char* body)
{
    return QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">") + body + "</plist>";
}

// A bplist00 file from raw object encodings; object 0 is the top. References are 4 bytes wide
// so that the tests can build long chains.
QByteArray binary(const std::vector<QByteArray>& objects)
{
    // The header is 8 bytes long, so object 0 starts at offset 8. With the single object 0x09, the
    // offset table starts at 9 and holds 00 00 00 08, and the file is 8 + 1 + 4 + 32 = 45 bytes
    // long.
    QByteArray out("bplist00");
    std::vector<quint32> offsets;
    for (const QByteArray& object : objects) {
        // The offset is taken before the object is appended, so it points at the object's marker
        // byte.
        offsets.push_back(quint32(out.size()));
        out += object;
    }
    const quint64 tableOffset = quint64(out.size());
    // Fills the bytes from the last to the first, taking the lowest 8 bits each time: 0x0108 in 4
    // bytes becomes 00 00 01 08. The format stores its numbers with the high byte first.
    auto bigEndian = [](quint64 value, int size) {
        QByteArray bytes(size, '\0');
        for (int i = size - 1; i >= 0; --i, value >>= 8)
            bytes[i] = char(value & 0xFF);
        return bytes;
    };
    for (quint32 offset : offsets)
        out += bigEndian(offset, 4);
    // The trailer is 32 bytes: 6 unused, one each for the two sizes, then three 8-byte numbers for
    // the object count, the top object's index and the table's offset. A reader finds it by
    // counting back from the end, so nothing may follow it.
    out += QByteArray(6, '\0');
    out += char(4); // offset size
    out += char(4); // reference size
    out += bigEndian(objects.size(), 8);
    out += bigEndian(0, 8);
    out += bigEndian(tableOffset, 8);
    return out;
}

// Encodes an object's index in the 4 bytes that the trailer of binary() promises; the two widths
// have to change together.
QByteArray ref(quint32 index)
{
    QByteArray bytes(4, '\0');
    for (int i = 3; i >= 0; --i, index >>= 8)
        bytes[i] = char(index & 0xFF);
    return bytes;
}

// Encodes an array whose count sits in the low 4 bits of its marker, so it takes at most 14
// children: 15 there means that the count follows separately. arrayOf({1, 1}) gives A2 and two
// 4-byte references, 9 bytes in all.
QByteArray arrayOf(std::initializer_list<quint32> children)
{
    QByteArray object(1, char(0xA0 | children.size()));
    for (quint32 child : children)
        object += ref(child);
    return object;
}

QDateTime utc(int y, int mo, int d, int h, int mi, int s, int ms = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms), Qt::UTC);
}

// A tree with the kinds of value that the round trips must keep, chosen at their edges: both ends
// of the 64-bit range, empty containers, empty data, and text that needs escaping in XML and a
// surrogate pair in UTF-16.
PlistValue sampleTree()
{
    PlistDictionary nested;
    // The keys stand out of alphabetical order, so a writer or reader that sorted them would fail
    // the comparison, which takes order into account.
    nested.insert("z-last-alphabetically-first", PlistValue(true));
    nested.insert("a", PlistValue(false));
    PlistDictionary root;
    root.insert("name", PlistValue(QString::fromUtf8("Notes & <more> \xF0\x9F\x98\x80 é")));
    root.insert("min", PlistValue(std::numeric_limits<std::int64_t>::min()));
    root.insert("max", PlistValue(std::numeric_limits<std::int64_t>::max()));
    root.insert("negative", PlistValue(-42));
    root.insert("qint64", PlistValue(qint64(1) << 40)); // long long, not std::int64_t
    root.insert("ratio", PlistValue(0.1));
    root.insert("when", PlistValue(PlistDate{utc(2020, 1, 2, 3, 4, 5)}));
    // The length is given because the first byte is NUL; taken as a C string the data would be
    // empty.
    root.insert("blob", PlistValue(QByteArray("\x00\x01\xFF", 3)));
    root.insert("empty", PlistValue(QByteArray()));
    root.insert("list",
                PlistValue(PlistArray{PlistValue("a"), PlistValue(PlistDictionary()), PlistValue(PlistArray())}));
    root.insert("nested", PlistValue(nested));
    return PlistValue(root);
}

} // namespace

// Replacing the value of "b" must leave it in first place, where removing and inserting it would
// move it to the end. The second removal returns false because the key is already gone.
TEST(PlistDictionary, KeepsOrderAndReplacesInPlace)
{
    PlistDictionary dictionary;
    dictionary.insert("b", PlistValue(1));
    dictionary.insert("a", PlistValue(2));
    dictionary.insert("c", PlistValue(3));
    dictionary.insert("b", PlistValue(4));
    EXPECT_EQ(dictionary.keys(), QStringList({"b", "a", "c"}));
    EXPECT_EQ(*dictionary.find("b")->integer(), 4);

    EXPECT_TRUE(dictionary.remove("b"));
    EXPECT_FALSE(dictionary.remove("b"));
    EXPECT_EQ(dictionary.keys(), QStringList({"a", "c"}));
    // Lookups after a removal still find the entries that moved up.
    ASSERT_NE(dictionary.find("c"), nullptr);
    EXPECT_EQ(*dictionary.find("c")->integer(), 3);
    // An insert after a removal must not collide with the entries that moved up: "d" becomes the
    // third entry behind "a" and "c".
    dictionary.insert("d", PlistValue(5));
    EXPECT_EQ(*dictionary.find("d")->integer(), 5);
    EXPECT_EQ(dictionary.size(), 3u);
}

// Takes the dictionary from 1 to 20 entries and back to none, looking up all of its keys after
// each stage, so that a change in how lookups work at some size cannot lose an entry.
TEST(PlistDictionary, FindsEveryKeyWhileGrowingAndShrinkingPastAFewEntries)
{
    PlistDictionary dictionary;
    // Each value equals its key, so a lookup that lands on the wrong entry shows up as a wrong
    // string and not merely as a hit.
    const auto check = [&](int count) {
        ASSERT_EQ(dictionary.size(), std::size_t(count));
        for (const auto& [key, value] : dictionary.entries()) {
            ASSERT_NE(dictionary.find(key), nullptr) << key.toStdString();
            EXPECT_EQ(*dictionary.find(key)->string(), key);
        }
        EXPECT_EQ(dictionary.find("absent"), nullptr);
    };
    for (int i = 0; i < 20; ++i) {
        dictionary.insert(QString::number(i), PlistValue(QString::number(i)));
        check(i + 1);
    }
    // An insert under an existing key replaces the value, so the count stays at 20.
    dictionary.insert("3", PlistValue("3"));
    check(20);
    // Taking out the even numbers leaves gaps all through the order: 10 of the 20 entries go, and
    // the odd ones must still be found at their new places.
    for (int i = 0; i < 20; i += 2)
        EXPECT_TRUE(dictionary.remove(QString::number(i)));
    check(10);
    EXPECT_FALSE(dictionary.remove("0"));
    for (int i = 1; i < 20; i += 2)
        EXPECT_TRUE(dictionary.remove(QString::number(i)));
    check(0);
    // An emptied dictionary must accept entries again, without traces of the removed ones.
    dictionary.insert("again", PlistValue("again"));
    check(1);
}

TEST(PlistDictionary, EqualityIncludesOrder)
{
    PlistDictionary ab;
    ab.insert("a", PlistValue(1));
    ab.insert("b", PlistValue(2));
    PlistDictionary ba;
    ba.insert("b", PlistValue(2));
    ba.insert("a", PlistValue(1));
    EXPECT_NE(ab, ba);
    // Removing "b" and inserting it again moves it behind "a", which gives the same order as in
    // the other dictionary.
    ba.remove("b");
    ba.insert("b", PlistValue(2));
    EXPECT_EQ(ab, ba);
}

TEST(PropertyListXml, ReadsEveryKindKeepingKeyOrder)
{
    auto value = parsePropertyList(xml(R"(<dict>
        <key>zeta</key><string>a &amp; b</string>
        <key>alpha</key><integer>-5</integer>
        <key>mid</key><real>2.5</real>
        <key>yes</key><true/>
        <key>no</key><false/>
        <key>when</key><date>2020-01-02T03:04:05Z</date>
        <key>blob</key><data>AAEC/w==</data>
        <key>list</key><array><string>x</string><array/></array>
        <key>zeta</key><string>again</string>
    </dict>)"));
    ASSERT_TRUE(value) << value.error().message.toStdString();
    const PlistDictionary& root = *value->dictionary();
    // A repeated key keeps its first place and its last value.
    EXPECT_EQ(root.keys(), QStringList({"zeta", "alpha", "mid", "yes", "no", "when", "blob", "list"}));
    // The later value wins, although the key keeps the position it had at its first appearance.
    EXPECT_EQ(*root.find("zeta")->string(), "again");
    EXPECT_EQ(*root.find("alpha")->integer(), -5);
    EXPECT_EQ(*root.find("mid")->real(), 2.5);
    EXPECT_TRUE(*root.find("yes")->boolean());
    EXPECT_FALSE(*root.find("no")->boolean());
    EXPECT_EQ(root.find("when")->date()->value, utc(2020, 1, 2, 3, 4, 5));
    // In Base64, AAEC stands for 00 01 02 and /w== for the single byte FF. The length is needed
    // because the expected data starts with NUL.
    EXPECT_EQ(*root.find("blob")->data(), QByteArray("\x00\x01\x02\xFF", 4));
    const PlistArray& list = *root.find("list")->array();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(*list[0].string(), "x");
    EXPECT_TRUE(list[1].array()->empty());
}

TEST(PropertyListXml, RoundTripsThroughXmlAndBinary)
{
    const PlistValue tree = sampleTree();
    auto written = writeXmlPropertyList(tree);
    ASSERT_TRUE(written);
    EXPECT_TRUE(written->startsWith("<?xml"));
    auto fromXml = parsePropertyList(*written);
    ASSERT_TRUE(fromXml) << fromXml.error().message.toStdString();
    EXPECT_EQ(*fromXml, tree);

    auto bin = writeBinaryPropertyList(tree);
    ASSERT_TRUE(bin);
    EXPECT_TRUE(bin->startsWith("bplist00"));
    // Starts as a format other than the expected one, so the check below passes only if the parser
    // has set it.
    PlistFormat format = PlistFormat::Text;
    auto fromBinary = parsePropertyList(*bin, &format);
    ASSERT_TRUE(fromBinary) << fromBinary.error().message.toStdString();
    EXPECT_EQ(format, PlistFormat::Binary);
    EXPECT_EQ(*fromBinary, tree);
}

// Binary dates are seconds from the start of 2001 as a double, so the second date is negative: 366
// days and 1.75 seconds before it, or -31,622,401.75. Splitting off the fraction by cutting
// towards zero would need care there. A quarter of a second is exact in binary, so the dates can
// be compared for equality.
TEST(PropertyListBinary, KeepsDateFractionsOnBothSidesOfTheReferenceDate)
{
    for (const QDateTime& date : {utc(2024, 5, 6, 7, 8, 9, 250), utc(1999, 12, 31, 23, 59, 58, 250)}) {
        auto bin = writeBinaryPropertyList(PlistValue(PlistDate{date}));
        ASSERT_TRUE(bin);
        auto back = parsePropertyList(*bin);
        ASSERT_TRUE(back);
        EXPECT_EQ(back->date()->value, date) << date.toString(Qt::ISODateWithMs).toStdString();
    }
}

TEST(PropertyListDates, RefusesDatesOutsideTheRangeTheWriterCanEncode)
{
    // A date that cannot be written back is refused on read, never turned into another date.
    const auto binaryDate = [](double secondsSince2001) {
        // 0x33 marks a date and is followed by the 8 bytes of a double, high byte first. The bits
        // are copied into an integer so that shifting yields them in that order on a machine of
        // either byte order.
        QByteArray object(1, char(0x33));
        quint64 raw = 0;
        std::memcpy(&raw, &secondsSince2001, sizeof raw);
        for (int shift = 56; shift >= 0; shift -= 8)
            object += char((raw >> shift) & 0xFF);
        return binary({object});
    };
    // The binary seconds count from 2001: 736,758,489 is 8,527 days, 7 hours, 8 minutes and 9
    // seconds, which is 7 May 2024, while 5e9 either way is some 158 years. The row that is not a
    // number matters by itself, because such a value compares false with both limits and slips
    // past a check for "too small or too large".
    const struct {
        const char* name;
        QByteArray bytes;
        bool readable;
    } cases[] = {
        {"XML, 2024", xml("<date>2024-05-06T07:08:09Z</date>"), true},
        {"XML, 1934", xml("<date>1934-01-01T00:00:00Z</date>"), true},
        {"XML, 2200", xml("<date>2200-01-01T00:00:00Z</date>"), false},
        {"XML, 1900", xml("<date>1900-01-01T00:00:00Z</date>"), false},
        {"binary, 2024", binaryDate(736'758'489.0), true},
        {"binary, far future", binaryDate(5e9), false},
        {"binary, far past", binaryDate(-5e9), false},
        {"binary, not a number", binaryDate(std::numeric_limits<double>::quiet_NaN()), false},
        {"binary, infinity", binaryDate(-std::numeric_limits<double>::infinity()), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto parsed = parsePropertyList(c.bytes);
        EXPECT_EQ(parsed.has_value(), c.readable);
        if (parsed) {
            ASSERT_TRUE(parsed->date());
            // What was read can be written again.
            EXPECT_TRUE(writeBinaryPropertyList(*parsed).has_value());
        } else {
            // Looks for the word alone, since the XML and binary readers may word their refusals
            // differently.
            EXPECT_EQ(parsed.error().message.contains("date"), true) << parsed.error().message.toStdString();
        }
    }
}

TEST(PropertyListBinary, ReadsUidsAsTheirDictionaryForm)
{
    // {"$top" = UID(3)}: marker 0x80 is a one-byte UID.
    const QByteArray file =
        binary({QByteArray("\xD1") + ref(1) + ref(2), QByteArray("\x54$top"), QByteArray("\x80\x03", 2)});
    // 0xD1 is a dictionary with one entry, given as a reference to its key and one to its value,
    // and 0x54 is an ASCII string of 4 characters.
    auto value = parsePropertyList(file);
    ASSERT_TRUE(value) << value.error().message.toStdString();
    // The UID comes back as a dictionary whose key CF$UID holds the number, so callers must look
    // for that shape and not for a plain integer.
    const PlistValue* uid = value->dictionary()->find("$top");
    ASSERT_NE(uid, nullptr);
    ASSERT_NE(uid->dictionary(), nullptr);
    EXPECT_EQ(*uid->dictionary()->find("CF$UID")->integer(), 3);
}

// How its time grows with the array is data_inspector_growth_bench's BinaryPlistRead.
TEST(PropertyListBinary, ReadsALongArrayWhole)
{
    const auto document = [](int count) {
        PlistArray elements;
        for (int i = 0; i < count; ++i) {
            PlistDictionary element;
            element.insert(QStringLiteral("id"), i);
            elements.push_back(PlistValue(std::move(element)));
        }
        return writeBinaryPropertyList(PlistValue(std::move(elements))).value();
    };
    // Each element brings a dictionary and a number of its own. 40,000 of them make over 80,000
    // objects, more than 2-byte references can address, while 2,500 stay well within that.
    for (const int count : {2500, 40000}) {
        const auto value = parsePropertyList(document(count));
        ASSERT_TRUE(value.has_value());
        ASSERT_EQ(value->array()->size(), std::size_t(count));
    }
}

// Counts past a marker's own 4 bits, references of 1, 2 and 4 bytes, integers of every width,
// strings in ASCII and UTF-16: what the writer writes, libplist reads back the same.
TEST(PropertyListBinary, WrittenFilesReadBackTheSameAtEverySize)
{
    const auto list = [](int count) {
        PlistArray elements;
        for (int i = 0; i < count; ++i) {
            PlistDictionary element;
            // The numbers run from -70,000 through -29,497 and 11,006 up to 809,949,497, so they
            // cross zero and need different widths. The entry "big" passes 32 bits from its second
            // element on, where it is 8,589,934,592.
            element.insert(QStringLiteral("id"), PlistValue(std::int64_t(i) * 40503 - 70000));
            element.insert(QStringLiteral("name"), PlistValue(QString::fromUtf8("é %1 \xF0\x9F\x98\x80").arg(i)));
            element.insert(QStringLiteral("big"), PlistValue(std::int64_t(i) << 33));
            element.insert(QStringLiteral("flag"), PlistValue(i % 2 == 0));
            elements.push_back(PlistValue(std::move(element)));
        }
        return PlistValue(std::move(elements));
    };
    // 14 is the largest count that fits in a marker and 15 the first that needs a separate number.
    // At 20,000 elements, the dictionaries, ids, names and big numbers alone come to about 80,000
    // objects, which takes references past 2 bytes.
    for (const int count : {0, 14, 15, 60, 20000}) {
        const PlistValue tree = list(count);
        const auto written = writeBinaryPropertyList(tree);
        ASSERT_TRUE(written) << count;
        const auto back = parsePropertyList(*written);
        ASSERT_TRUE(back) << count << ": " << back.error().message.toStdString();
        EXPECT_EQ(*back, tree) << count;
    }
}

// Every dictionary's keys are written once for the whole file.
TEST(PropertyListBinary, EqualStringsAreWrittenOnce)
{
    PlistArray elements;
    for (int i = 0; i < 1000; ++i) {
        PlistDictionary element;
        element.insert(QStringLiteral("a fairly long key that repeats"), PlistValue(QStringLiteral("same value")));
        elements.push_back(PlistValue(std::move(element)));
    }
    const QByteArray written = writeBinaryPropertyList(PlistValue(std::move(elements))).value();
    // ASCII strings lie in the file as plain bytes, so counting matches in the raw output counts
    // how often they were written.
    EXPECT_EQ(written.count("a fairly long key that repeats"), 1);
    EXPECT_EQ(written.count("same value"), 1);
    // Even with each dictionary written out, an element costs about 9 bytes: 5 for the dictionary
    // with its two references, 2 for its offset and 2 for the array's reference to it. Repeating
    // the 30-character key would take 30,000 bytes for the keys alone.
    EXPECT_LT(written.size(), 10 * 1000);
}

TEST(PropertyListBinary, RefusesIntegersBeyondInt64)
{
    // 0x14: a 16-byte integer, 2^64 - 1.
    QByteArray object("\x14", 1);
    // The high 8 bytes are zero and the low 8 are FF, so the number is positive and would turn
    // into -1 if the reader kept just the low half as a signed integer.
    object += QByteArray(8, '\0') + QByteArray(8, '\xFF');
    auto value = parsePropertyList(binary({object}));
    ASSERT_FALSE(value);
    EXPECT_EQ(value.error().message, "The property list holds an integer too large to read.");
}

TEST(PropertyListFormat, DetectsTheFormatFromTheBytes)
{
    // An opening "<" does not settle the format: "<0a0b>" is data in the text form. A byte order
    // mark and white space may come before the XML, and empty input counts as text.
    const struct {
        QByteArray bytes;
        PlistFormat format;
    } cases[] = {
        {"bplist00", PlistFormat::Binary},
        {"<?xml version=\"1.0\"?><plist><true/></plist>", PlistFormat::Xml},
        {"\xEF\xBB\xBF \n\t<plist><true/></plist>", PlistFormat::Xml},
        {"<!DOCTYPE plist><plist><true/></plist>", PlistFormat::Xml},
        {"{ a = b; }", PlistFormat::Text},
        {"<0a0b>", PlistFormat::Text},
        {"", PlistFormat::Text},
    };
    for (const auto& c : cases) {
        // The result is ignored because some rows do not parse, such as a bare header without a
        // trailer. The format has to be reported even then, and starting from Binary proves that
        // for the XML and text rows.
        PlistFormat detected = PlistFormat::Binary;
        (void)parsePropertyList(c.bytes, &detected);
        EXPECT_EQ(detected, c.format) << c.bytes.toStdString();
    }
    // libplist itself would stop at the byte order mark.
    auto value = parsePropertyList("\xEF\xBB\xBF<plist><string>x</string></plist>");
    ASSERT_TRUE(value);
    EXPECT_EQ(*value->string(), "x");
}

TEST(PropertyListXml, RefusesMalformedInput)
{
    // Covers an empty document, missing or cut-off closing tags, a declaration with nothing after
    // it, and a long run of "<" that opens tag after tag without completing one.
    const QByteArray cases[] = {
        "<plist></plist>",
        "<plist><string>unclosed</plist>",
        "<?xml version=\"1.0\"?>",
        "<plist><dict><key>a</key><string>b</string>",
        "<plist><integer>1</integer",
        QByteArray(100000, '<'),
    };
    for (const QByteArray& bytes : cases) {
        auto value = parseXmlOrBinaryPropertyList(bytes);
        ASSERT_FALSE(value) << bytes.left(60).toStdString();
        // The wording is left open here; what counts is that a refusal carries a reason to show.
        EXPECT_FALSE(value.error().message.isEmpty());
    }
}

// What a text holds once read: entities and character references replaced, CDATA as it is,
// comments left out; a document type is passed over and declares nothing.
TEST(PropertyListXml, ReplacesOnlyTheFiveEntitiesAndCharacterReferences)
{
    // Replacement is a single pass: "&amp;lt;" becomes "&lt;" and stays so, since reading the
    // result again would turn it into "<". Numeric references must name a character that may stand
    // in a text, which rules out NUL, surrogates such as D800 and numbers above 10FFFF.
    const struct {
        const char* name;
        QByteArray document;
        std::optional<QString> text; // none: refused
    } cases[] = {
        {"named", xml("<string>&lt;a&gt; &amp; &quot;b&quot; &apos;</string>"), "<a> & \"b\" '"},
        {"references", xml("<string>&#65;&#x42;&#X43;&#x1F600;</string>"), QString::fromUtf8("ABC\xF0\x9F\x98\x80")},
        {"an entity's text is not read again", xml("<string>&amp;lt;</string>"), "&lt;"},
        {"CDATA and comments", xml("<string>a<!-- <b> -->c<![CDATA[&lt;<d>]]>e</string>"), "ac&lt;<d>e"},
        {"spaces kept", xml("<string> a\n</string>"), " a\n"},
        {"document type skipped",
         "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">"
             + xml("<string>&amp;</string>"),
         "&"},
        {"entity the document type declares", "<!DOCTYPE plist [<!ENTITY x \"y\">]>" + xml("<string>&x;</string>"),
         std::nullopt},
        {"unknown entity", xml("<string>&nbsp;</string>"), std::nullopt},
        {"entity with more letters", xml("<string>&ampx;</string>"), std::nullopt},
        {"ampersand without semicolon", xml("<string>a & b</string>"), std::nullopt},
        {"ampersand at the end", xml("<string>a&amp;&</string>"), std::nullopt},
        {"surrogate reference", xml("<string>&#xD800;</string>"), std::nullopt},
        {"NUL reference", xml("<string>&#0;</string>"), std::nullopt},
        {"reference past Unicode", xml("<string>&#x110000;</string>"), std::nullopt},
        {"signed reference", xml("<string>&#+65;</string>"), std::nullopt},
        {"NUL byte", xml("<string>a") + QByteArray(1, '\0') + "</string></plist>", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto value = parsePropertyList(c.document);
        // Compares acceptance in both directions, so a row fails when a bad text is let through as
        // well as when a good one is refused. The error is touched only when there is one.
        ASSERT_EQ(value.has_value(), c.text.has_value()) << (value ? "" : value.error().message.toStdString());
        if (value)
            EXPECT_EQ(*value->string(), *c.text);
        else
            EXPECT_EQ(value.error().message, "The data is not a valid XML property list.");
    }
}

// Numbers read as they always were (strtoull with its base prefixes, strtod); a date is a full UTC
// date and time or refused.
TEST(PropertyListXml, ReadsNumbersDatesAndDataAsBefore)
{
    // Reading a number stops at the first character that does not belong to it, so "+12 apples" is
    // 12, and an empty integer is 0. The magnitude 2^63 is accepted only with a minus sign.
    // Fractions of a second are dropped, so 59.75 reads as 59, and 29 February passes in 2024 but
    // not in 2023. In data, characters outside Base64 are skipped: "AA!EC" reads as "AAEC".
    const struct {
        const char* body;
        std::optional<PlistValue> value; // none: refused with this message
        const char* refusal = nullptr;
    } cases[] = {
        {"<integer>-9223372036854775808</integer>", PlistValue(std::numeric_limits<std::int64_t>::min())},
        {"<integer> 9223372036854775807 </integer>", PlistValue(std::numeric_limits<std::int64_t>::max())},
        {"<integer>0x1F</integer>", PlistValue(31)},
        {"<integer>+12 apples</integer>", PlistValue(12)},
        {"<integer/>", PlistValue(0)},
        {"<integer>9223372036854775808</integer>", std::nullopt, "The property list holds an integer too large to read."},
        {"<integer>-9223372036854775809</integer>", std::nullopt, "The property list holds an integer too large to read."},
        {"<real>2.5</real>", PlistValue(2.5)},
        {"<real> -1e-3</real>", PlistValue(-1e-3)},
        {"<date>2024-02-29T23:59:59Z</date>", PlistValue(PlistDate{utc(2024, 2, 29, 23, 59, 59)})},
        {"<date>2024-02-29T23:59:59.75Z</date>", PlistValue(PlistDate{utc(2024, 2, 29, 23, 59, 59)})},
        {"<date>2023-02-29T00:00:00Z</date>", std::nullopt, "The property list holds a date that cannot be read."},
        {"<date>2024-01-02</date>", std::nullopt, "The property list holds a date that cannot be read."},
        {"<date>2024-01-02T03:04:05+01:00</date>", std::nullopt, "The property list holds a date that cannot be read."},
        {"<data>AAEC\n  /w==</data>", PlistValue(QByteArray("\x00\x01\x02\xFF", 4))},
        {"<data>AA!EC</data>", PlistValue(QByteArray("\x00\x01\x02", 3))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        const auto value = parsePropertyList(xml(c.body));
        if (c.value) {
            ASSERT_TRUE(value) << value.error().message.toStdString();
            EXPECT_EQ(*value, *c.value);
        } else {
            ASSERT_FALSE(value);
            // The refusal text is a null pointer in rows that carry a value, so it may be used
            // only in this branch.
            EXPECT_EQ(value.error().message, c.refusal);
        }
    }
}

// Nothing past the top value is read; a key outside a dictionary is a string; a key without its
// value is dropped; and the reader refuses input over the size it is given, unread.
TEST(PropertyListXml, ReadsTheTopValueAndStops)
{
    // The first row ends in a broken tag and the second has no closing plist tag; both are
    // accepted because reading ends with the top value. In the first, the lone key inside the
    // array becomes the string "k", and the inner dictionary ends up empty because its key has no
    // value.
    const struct {
        QByteArray document;
        PlistValue value;
    } cases[] = {
        {xml("<array><key>k</key><dict><key>a</key></dict></array>") + "<trailing",
         PlistValue(PlistArray{PlistValue("k"), PlistValue(PlistDictionary())})},
        {"<?xml version=\"1.0\"?>\n<!-- a comment --><plist version=\"1.0\"><true/>", PlistValue(true)},
        {xml("<array/>"), PlistValue(PlistArray())},
        {xml("<dict><key>&lt;k&gt;</key><string>v</string></dict>"), PlistValue([] {
             PlistDictionary dictionary;
             dictionary.insert("<k>", PlistValue("v"));
             return dictionary;
         }())},
    };
    for (const auto& c : cases) {
        // The limit equals the document's own size, which shows that it is inclusive. The same
        // call with one byte less is refused further down.
        const auto value = parseXmlPropertyList(c.document, c.document.size());
        ASSERT_TRUE(value) << c.document.toStdString() << ": " << value.error().message.toStdString();
        EXPECT_EQ(*value, c.value) << c.document.toStdString();
    }
    const QByteArray document = xml("<true/>");
    const auto refused = parseXmlPropertyList(document, document.size() - 1);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().message, "The property list is too large to read.");
}

TEST(PropertyListXml, RefusesDeepNesting)
{
    auto nested = [](int depth) {
        // Depth counts the arrays, so nested(2) holds one array inside another and the limit
        // itself is still accepted. The 200,000 levels would exhaust the stack of a reader that
        // went down first and counted afterwards.
        return xml((QByteArray("<array>").repeated(depth) + QByteArray("</array>").repeated(depth)).constData());
    };
    EXPECT_TRUE(parsePropertyList(nested(kMaxPlistDepth)));
    for (int depth : {kMaxPlistDepth + 1, 200000}) {
        auto value = parsePropertyList(nested(depth));
        ASSERT_FALSE(value);
        EXPECT_EQ(value.error().message, "The property list is nested more than 512 levels deep.");
    }
    // Tags inside comments do not count.
    EXPECT_TRUE(parsePropertyList(xml(("<!--" + QByteArray("<array>").repeated(1000) + "--><true/>").constData())));
}

TEST(PropertyListBinary, RefusesHostileStructures)
{
    // Builds as many arrays as the length says, each holding the next and the last one empty:
    // chain(3) is A1 with reference 1, A1 with reference 2, and A0. The length is therefore the
    // nesting depth.
    auto chain = [](int length) {
        std::vector<QByteArray> objects;
        for (int i = 0; i + 1 < length; ++i)
            objects.push_back(arrayOf({quint32(i + 1)}));
        objects.push_back(arrayOf({}));
        return binary(objects);
    };
    EXPECT_TRUE(parsePropertyList(chain(kMaxPlistDepth)));

    // Each array holds the next one twice: 2^40 nodes once libplist copies the shared ones.
    std::vector<QByteArray> doubling;
    // The file has 41 objects and is 41 levels deep, with no cycle, so neither the depth limit nor
    // the cycle check stops it. The refusal has to come from counting the nodes that the shared
    // references expand to.
    for (quint32 i = 0; i < 40; ++i)
        doubling.push_back(arrayOf({i + 1, i + 1}));
    doubling.push_back(QByteArray("\x09")); // true

    const QByteArray valid = *writeBinaryPropertyList(sampleTree());
    QByteArray badTrailer = valid;
    // The trailer is the last 32 bytes and its first 6 are unused, so the offset size lies 26
    // bytes before the end.
    badTrailer[badTrailer.size() - 26] = char(9); // offset size 9

    // Each row breaks one rule, and its message tells which check caught it. The key holding NUL
    // is written as two adjacent literals because a hex escape takes in all hex digits after it,
    // and the "a" would become part of "\x53". Its length of 4 covers the marker and three
    // characters.
    const struct {
        const char* name;
        QByteArray bytes;
        QString message;
    } cases[] = {
        {"too deep", chain(kMaxPlistDepth + 1), "The property list is nested more than 512 levels deep."},
        {"stack-breaking depth", chain(200000), "The property list is nested more than 512 levels deep."},
        {"cycle", binary({arrayOf({1}), arrayOf({0})}), "The binary property list refers to itself."},
        {"self reference", binary({arrayOf({0})}), "The binary property list refers to itself."},
        {"expansion", binary(doubling), "The binary property list repeats its contents too often."},
        {"reference out of range", binary({arrayOf({7})}), "The binary property list is damaged."},
        {"truncated", valid.left(valid.size() - 1), "The binary property list is damaged."},
        {"header only", "bplist00", "The binary property list is damaged."},
        {"bad trailer", badTrailer, "The binary property list is damaged."},
        // libplist 2.2 aborts the process on a key holding U+0000.
        {"NUL in key",
         binary({QByteArray("\xD1") + ref(1) + ref(2),
                 QByteArray("\x53"
                            "a\0b",
                            4),
                 QByteArray("\x09")}),
         "The binary property list holds a dictionary key that is not valid."},
        {"non-string key", binary({QByteArray("\xD1") + ref(1) + ref(1), QByteArray("\x09")}),
         "The binary property list holds a dictionary key that is not valid."},
        {"other version", "bplist15" + QByteArray(40, '\0'),
         "This version of the binary property list format is not supported."},
    };
    for (const auto& c : cases) {
        auto value = parsePropertyList(c.bytes);
        ASSERT_FALSE(value) << c.name;
        EXPECT_EQ(value.error().message, c.message) << c.name;
    }
}

TEST(PropertyListWriter, RefusesWhatThePropertyListCannotHold)
{
    PlistDictionary nulKey;
    nulKey.insert(QString("a") + QChar(0), PlistValue(1));
    // Starts from an empty array and wraps it once more than the limit, which makes two levels
    // more than are allowed.
    PlistValue deep(PlistArray{});
    for (int i = 0; i < kMaxPlistDepth + 1; ++i)
        deep = PlistValue(PlistArray{deep});

    const struct {
        const char* name;
        PlistValue value;
        QString message;
    } cases[] = {
        {"NUL in string", PlistValue(QString("a") + QChar(0) + "b"),
         "A string holding the character U+0000 cannot be written to a property list."},
        {"NUL in key", PlistValue(nulKey),
         "A string holding the character U+0000 cannot be written to a property list."},
        {"date too late", PlistValue(PlistDate{utc(2100, 1, 1, 0, 0, 0)}),
         "The date 2100-01-01T00:00:00Z is outside the range a property list can hold."},
        {"invalid date", PlistValue(PlistDate{QDateTime()}), "An invalid date cannot be written to a property list."},
        {"too deep", deep, "The property list is nested more than 512 levels deep."},
    };
    for (const auto& c : cases) {
        auto asXml = writeXmlPropertyList(c.value);
        auto asBinary = writeBinaryPropertyList(c.value);
        ASSERT_FALSE(asXml) << c.name;
        ASSERT_FALSE(asBinary) << c.name;
        EXPECT_EQ(asXml.error().message, c.message) << c.name;
        // Compares the whole errors and not just their messages: both writers have to refuse the
        // same trees for the same reason, so a rule added to one belongs in the other too.
        EXPECT_EQ(asBinary.error(), asXml.error()) << c.name;
    }
}
