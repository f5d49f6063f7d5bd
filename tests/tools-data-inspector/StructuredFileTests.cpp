// Loading property-list and JSON files with a fingerprint, and saving them through a verified
// temporary file that never stays behind.
#include "DataInspectorTestSupport.h"
#include "TestSupport.h"

#include "tools/data-inspector/StructuredFile.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QUuid>

#include <sys/stat.h>
#include <unistd.h>

using namespace quorvel;
using namespace quorvel::test;

namespace {

using V = StructuredValue;
using E = DataInspectorError;

// The names begin with a dot, so the listing needs QDir::Hidden; without it the result would be
// empty even when a temporary file stayed behind.
QStringList leftovers(const QString& folder)
{
    return QDir(folder).entryList({QStringLiteral(".quorvel-tmp-*")}, QDir::Files | QDir::Hidden | QDir::System);
}

// lstat looks at the path itself and doesn't follow a symbolic link. The struct starts zeroed, so
// a path that can't be read gives 0.
ino_t inodeOf(const QString& path)
{
    struct stat status { };
    ::lstat(QFile::encodeName(path).constData(), &status);
    return status.st_ino;
}

// The key name stands before count here, against the sorted order, so a load that kept the file's
// order would be noticed.
const QByteArray xmlPlistText = R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0">
<dict>
	<key>name</key>
	<string>Notes</string>
	<key>count</key>
	<integer>3</integer>
</dict>
</plist>
)";

// MARK: loading

TEST(StructuredFileLoad, GivesTheSortedTreeAndTheSHA256OfTheBytesRead)
{
    TempDir dir;
    writeFile(dir.filePath("a.plist"), xmlPlistText);
    const auto loaded = StructuredFile::loadPropertyList(fileAt(dir.filePath("a.plist")));
    ASSERT_TRUE(loaded.has_value());
    // The file has name first; the tree has count first.
    EXPECT_EQ(loaded->value, pairs({{"count", V::integer(3)}, {"name", V::string("Notes")}}));
    // The hash is taken over the file's bytes as they are, not over the sorted tree, so a change
    // in spacing alone gives another fingerprint.
    EXPECT_EQ(loaded->fingerprint, QCryptographicHash::hash(xmlPlistText, QCryptographicHash::Sha256));
    EXPECT_EQ(loaded->fingerprint.size(), 32);

    // A document may be a lone string, without an object or array around it.
    writeFile(dir.filePath("lone.json"), "\"just text\"");
    const auto fragment = StructuredFile::loadJSON(fileAt(dir.filePath("lone.json")));
    ASSERT_TRUE(fragment.has_value());
    EXPECT_EQ(fragment->value, V::string("just text"));
}

TEST(StructuredFileLoad, UnreadableAndMalformedFilesSayWhy)
{
    TempDir dir;
    const auto missing = StructuredFile::loadJSON(fileAt(dir.filePath("missing.json")));
    ASSERT_FALSE(missing.has_value());
    // A file that isn't there has its own error, apart from one that can't be parsed.
    EXPECT_EQ(missing.error(), E(E::ItemNotFound{}));

    writeFile(dir.filePath("bad.json"), R"({"a": })");
    const auto badJSON = StructuredFile::loadJSON(fileAt(dir.filePath("bad.json")));
    ASSERT_FALSE(badJSON.has_value());
    ASSERT_TRUE(badJSON.error().is<E::MalformedJSON>());
    EXPECT_TRUE(badJSON.error().message().startsWith("This JSON couldn't be parsed: "));

    // The parser's message is cut to 200 characters.
    QByteArray longKey(300, 'k');
    // The key has no value and the dict is never closed, so parsing fails; the key's 300
    // characters would make a message that quotes it longer than the limit.
    writeFile(dir.filePath("bad.plist"), "<?xml version=\"1.0\"?><plist><dict><key>" + longKey + "</key></plist>");
    const auto badPlist = StructuredFile::loadPropertyList(fileAt(dir.filePath("bad.plist")));
    ASSERT_FALSE(badPlist.has_value());
    ASSERT_TRUE(badPlist.error().is<E::MalformedPlist>());
    EXPECT_LE(badPlist.error().as<E::MalformedPlist>()->reason.size(), 200);

    // The brackets balance, so the depth alone is wrong: 600 levels against a limit of 512.
    QByteArray deep(600, '[');
    deep += QByteArray(600, ']');
    writeFile(dir.filePath("deep.json"), deep);
    const auto tooDeep = StructuredFile::loadJSON(fileAt(dir.filePath("deep.json")));
    ASSERT_FALSE(tooDeep.has_value());
    EXPECT_EQ(tooDeep.error(), E(E::MalformedJSON{"The document is nested more than 512 levels deep."}));
}

// MARK: saving

TEST(StructuredFileSave, APropertyListKeepsItsFormatAndIsSwappedInAtomically)
{
    TempDir dir;
    const QString path = dir.filePath("doc.plist");
    // Both formats go through the same steps in one file, the binary round replacing the XML file
    // that the first round saved.
    for (const bool isXML : {true, false}) {
        writeFile(path,
                  isXML ? xmlPlistText
                        : StructuredFile::serializePropertyList(pairs({{"name", V::string("Notes")}}), false).value());
        // A save makes a new file, which would not get this mode by itself; it has to be carried
        // over from the old one.
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0640), 0);
        // The old file still exists while its replacement is written, so the two can't share an
        // inode number and a different one proves the swap.
        const ino_t before = inodeOf(path);
        const auto loaded = StructuredFile::loadPropertyList(fileAt(path));
        ASSERT_TRUE(loaded.has_value());
        // replacing() gives back a new tree and leaves the loaded one as it was.
        const V edited =
            loaded->value.replacing({StructuredValuePathComponent::key("name")}, V::string("Edited")).value();

        // The fingerprint from the load tells the save which bytes it may replace, and isXML picks
        // the format to write.
        ASSERT_TRUE(StructuredFile::savePropertyList(fileAt(path), loaded->fingerprint, isXML, edited).has_value());
        const QByteArray written = readFile(path);
        EXPECT_TRUE(isXML ? written.startsWith("<?xml") : written.startsWith("bplist00")) << isXML;
        EXPECT_EQ(StructuredFile::loadPropertyList(fileAt(path))->value, edited);
        EXPECT_NE(inodeOf(path), before) << "replaced by a rename, not written in place";
        EXPECT_EQ(modeOf(path), 0640u);
        EXPECT_TRUE(leftovers(dir.path()).isEmpty());
    }
}

TEST(StructuredFileSave, AnOldStyleTextPropertyListIsWrittenAsXML)
{
    TempDir dir;
    const QString path = dir.filePath("old.plist");
    // This brace form can be read, but a save has only XML and binary to choose from, so the file
    // changes its format even when the tree is the same.
    writeFile(path, "{ name = Notes; }");
    const auto loaded = StructuredFile::loadPropertyList(fileAt(path));
    ASSERT_TRUE(loaded.has_value());
    ASSERT_TRUE(StructuredFile::savePropertyList(fileAt(path), loaded->fingerprint, true, loaded->value).has_value());
    EXPECT_TRUE(readFile(path).startsWith("<?xml"));
}

TEST(StructuredFileSave, JSONIsPrettyPrintedWithSortedKeysAndEscapedSlashes)
{
    TempDir dir;
    const QString path = dir.filePath("doc.json");
    // A save replaces a file that was loaded before, so an empty object supplies the file and its
    // fingerprint.
    writeFile(path, "{}");
    const auto loaded = StructuredFile::loadJSON(fileAt(path));
    ASSERT_TRUE(loaded.has_value());
    // The keys are given out of order and come out as a, b, bytes, empty, when. JSON has no form
    // for dates and bytes: the date becomes an ISO 8601 text in UTC and "abc" becomes the Base64
    // text YWJj.
    const V tree = pairs({{"b", V::array({V::real(1.0), V::real(0.1), V::integer(-2), V::boolean(true), V::null()})},
                          {"a", V::string("x/y \"q\" \\ \n")},
                          {"empty", pairs({})},
                          {"when", V::date(QDateTime(QDate(2026, 9, 28), QTime(10, 0), Qt::UTC))},
                          {"bytes", V::data("abc")}});
    ASSERT_TRUE(StructuredFile::saveJSON(fileAt(path), loaded->fingerprint, tree).has_value());
    // The comparison is exact, down to the indent of two spaces, the empty object on one line and
    // no line break at the end.
    EXPECT_EQ(readFile(path), QByteArray(R"({
  "a": "x\/y \"q\" \\ \n",
  "b": [
    1.0,
    0.1,
    -2,
    true,
    null
  ],
  "bytes": "YWJj",
  "empty": {},
  "when": "2026-09-28T10:00:00Z"
})"));
    // Reals stay reals, dates and bytes come back as strings.
    const V reloaded = StructuredFile::loadJSON(fileAt(path))->value;
    // Had 1.0 been written as 1, it would come back as an integer.
    EXPECT_EQ(*reloaded.valueAt({StructuredValuePathComponent::key("b"), StructuredValuePathComponent::index(0)}),
              V::real(1.0));
    EXPECT_EQ(*reloaded.valueAt({StructuredValuePathComponent::key("when")}), V::string("2026-09-28T10:00:00Z"));
}

TEST(StructuredFileSave, AFileChangedOrRemovedSinceTheLoadIsNeverOverwritten)
{
    TempDir dir;
    const QString path = dir.filePath("doc.json");
    writeFile(path, R"({"a": 1})");
    const auto loaded = StructuredFile::loadJSON(fileAt(path));
    ASSERT_TRUE(loaded.has_value());

    // The new text is as long as the old one, so the size can't give the change away; the
    // fingerprint does.
    writeFile(path, R"({"a": 2})");
    const auto stale = StructuredFile::saveJSON(fileAt(path), loaded->fingerprint, loaded->value);
    ASSERT_FALSE(stale.has_value());
    EXPECT_EQ(stale.error(), E(E::StaleData{}));
    EXPECT_EQ(readFile(path), R"({"a": 2})");

    // A save never creates the file anew: once it is removed, the loaded tree has nothing to
    // replace.
    QFile::remove(path);
    const auto gone = StructuredFile::saveJSON(fileAt(path), loaded->fingerprint, loaded->value);
    ASSERT_FALSE(gone.has_value());
    EXPECT_EQ(gone.error(), E(E::ItemNotFound{}));
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_TRUE(leftovers(dir.path()).isEmpty());
}

TEST(StructuredFileSave, ATreeWithoutAFormOrAnUnwritableFolderFailsAndLeavesNothingBehind)
{
    TempDir dir;
    const QString plistPath = dir.filePath("doc.plist");
    writeFile(plistPath, xmlPlistText);
    const auto plist = StructuredFile::loadPropertyList(fileAt(plistPath));
    // The fingerprint is still the right one here, so the null value is the only reason to fail.
    const auto withNull =
        StructuredFile::savePropertyList(fileAt(plistPath), plist->fingerprint, true, pairs({{"nothing", V::null()}}));
    ASSERT_FALSE(withNull.has_value());
    EXPECT_EQ(withNull.error(), E(E::ValidationFailed{"Property lists can't contain null values."}));
    EXPECT_EQ(readFile(plistPath), xmlPlistText);

    const QString jsonPath = dir.filePath("doc.json");
    writeFile(jsonPath, "[1]");
    const auto json = StructuredFile::loadJSON(fileAt(jsonPath));
    // JSON numbers have no form for NaN. As with the null above, the file keeps its old bytes.
    const auto withNaN =
        StructuredFile::saveJSON(fileAt(jsonPath), json->fingerprint, V::array({V::real(std::nan(""))}));
    ASSERT_FALSE(withNaN.has_value());
    EXPECT_EQ(withNaN.error(), E(E::ValidationFailed{"JSON can't hold the number NaN."}));
    EXPECT_EQ(readFile(jsonPath), "[1]");

    // Root may write into a folder whatever its mode, so the save would succeed and this part is
    // left out.
    if (::geteuid() != 0) {
        ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0555), 0);
        // The file can still be read and its fingerprint still matches, but the folder takes no
        // new file. The mode goes back right after the save, before the checks: a failed ASSERT
        // leaves the test at once, and the folder's contents could then not be deleted.
        const auto unwritable = StructuredFile::saveJSON(fileAt(jsonPath), json->fingerprint, V::array({}));
        ::chmod(QFile::encodeName(dir.path()).constData(), 0755);
        ASSERT_FALSE(unwritable.has_value());
        // The reason is the system's own text for a denied permission.
        EXPECT_EQ(unwritable.error(), E(E::ReplaceFailed{qt_error_string(EACCES)}));
        EXPECT_EQ(readFile(jsonPath), "[1]");
    }
    // Covers all the failed saves above, as both documents lie in the same folder.
    EXPECT_TRUE(leftovers(dir.path()).isEmpty());
}

} // namespace
