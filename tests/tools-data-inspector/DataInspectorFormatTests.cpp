// What the inspector makes of a file: its format from the bytes, and whether it may be edited.
#include "DataInspectorTestSupport.h"
#include "TestSupport.h"

#include "tools/data-inspector/DataInspectorEditability.h"
#include "tools/data-inspector/DataInspectorFormat.h"

#include "platform/PropertyList.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <sys/stat.h>
#include <unistd.h>

using namespace quorvel;
using namespace quorvel::test;

namespace {

using F = DataInspectorFormat;

// A failed writer yields empty bytes rather than an error. Those classify as unknown, so the
// sample using them would fail its expectation instead of passing unnoticed.
QByteArray plistBytes(bool binary)
{
    PlistDictionary dictionary;
    dictionary.insert(QStringLiteral("key"), PlistValue(QStringLiteral("value")));
    auto bytes =
        binary ? writeBinaryPropertyList(PlistValue(dictionary)) : writeXmlPropertyList(PlistValue(dictionary));
    return bytes.value_or(QByteArray());
}

struct ClassifyCase {
    // Becomes the suffix of the test's name, so it must be unique within the suite and hold only
    // letters, digits and underscores.
    const char* name;
    QByteArray bytes;
    F format;
};

class Classification : public ::testing::TestWithParam<ClassifyCase> { };

TEST_P(Classification, DecidesByContentAlone)
{
    // The function is given bytes and no file name, so an extension can't influence the answer.
    EXPECT_EQ(classifyDataInspectorFormat(GetParam().bytes), GetParam().format);
}

// The 15 characters of "SQLite format 3" suffice, while the 14 without the digit don't. The sample
// with a NUL passes its length, 15 + 1 + 4 = 20, because a plain literal would end at the NUL.
// Old-style text property lists count as plistXML, which is why the single word "hello" does too;
// two lines of prose parse as neither format and are unknown.
INSTANTIATE_TEST_SUITE_P(
    Samples, Classification,
    ::testing::Values(ClassifyCase{"sqliteHeaderAlone", "SQLite format 3", F::sqlite},
                      ClassifyCase{"sqliteHeaderWithNul", QByteArray("SQLite format 3\0rest", 20), F::sqlite},
                      ClassifyCase{"sqliteHeaderShortByOne", "SQLite format ", F::unknown},
                      ClassifyCase{"empty", "", F::unknown}, ClassifyCase{"whiteSpace", " \n\t", F::unknown},
                      ClassifyCase{"xmlPlist", plistBytes(false), F::plistXML},
                      ClassifyCase{"binaryPlist", plistBytes(true), F::plistBinary},
                      ClassifyCase{"textPlist", "{ name = \"Notes\"; count = 3; }", F::plistXML},
                      ClassifyCase{"textPlistArray", "( a, b )", F::plistXML},
                      ClassifyCase{"jsonObject", R"({"name": "Notes", "tags": ["a", "b"]})", F::json},
                      ClassifyCase{"jsonArray", "[1, 2.5, null]", F::json},
                      ClassifyCase{"jsonWithByteOrderMark", "\xef\xbb\xbf{\"a\": 1}", F::json},
                      // Text both parsers accept is JSON, so it is never written back as a property list.
                      ClassifyCase{"emptyJSONObject", "{}", F::json}, ClassifyCase{"jsonString", "\"text\"", F::json},
                      ClassifyCase{"jsonNumber", "42", F::json}, ClassifyCase{"jsonLiteral", "true", F::json},
                      ClassifyCase{"bareWord", "hello", F::plistXML},
                      ClassifyCase{"plainText", "Welcome to Notes.\nWrite something.", F::unknown},
                      ClassifyCase{"brokenJSON", R"({"a": })", F::unknown},
                      ClassifyCase{"brokenXML", "<?xml version=\"1.0\"?><plist><dict><key>a</key>", F::unknown}),
    [](const auto& info) { return std::string(info.param.name); });

// A sparse file: the header, then zeros up to the size.
void writeSparse(const QString& path, const QByteArray& header, qint64 size)
{
    writeFile(path, header);
    // Growing a file with truncate fills it with zeros without writing them, so even a large
    // sample is made quickly. The assertion returns only from this helper; the calling test
    // records the failure but goes on.
    ASSERT_EQ(::truncate(QFile::encodeName(path).constData(), size), 0);
}

// What this process has read so far, as the kernel counts it: every read(2) of every thread.
qint64 bytesReadSoFar()
{
    // A Linux interface. Its count includes bytes served from the page cache, so the measurement
    // doesn't depend on whether the file is cached.
    QFile io("/proc/self/io");
    if (!io.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : io.readAll().split('\n'))
        if (line.startsWith("rchar:"))
            return line.mid(6).trimmed().toLongLong();
    return -1;
}

// A database is known by its header: neither the detection nor the inspector's read takes the rest
// (the whole file was read once, and its size stayed in the memory held).
TEST(DataInspectorFormatDetection, ADatabaseIsKnownByItsHeaderAloneWithoutReadingTheRest)
{
    TempDir dir;
    // 32 MiB is under the inspector's size limit, so the file isn't turned away for its size, and
    // it is 32 times the 1 MiB allowed below, so a full read couldn't go unnoticed.
    writeSparse(dir.filePath("big.sqlite"), "SQLite format 3", 32 * 1024 * 1024);
    writeFile(dir.filePath("doc.json"), "[1]");
    const InspectedFile database = fileAt(dir.filePath("big.sqlite"));
    // Taken after the files are written and looked up, so the difference covers only the detection
    // and the inspector's read.
    const qint64 before = bytesReadSoFar();
    // The counter gives -1 when it can't be read; the test stops here rather than compare with a
    // meaningless start.
    ASSERT_GE(before, 0);
    EXPECT_EQ(detectDataInspectorFormat(database), F::sqlite);
    const DataInspectorViewModel::Reading reading = DataInspectorViewModel::readContent(database);
    EXPECT_EQ(reading.format, F::sqlite);
    // A database comes back with its format but no content.
    EXPECT_FALSE(reading.content);
    // Far below the file's size; the reading of the counter itself counts too.
    EXPECT_LT(bytesReadSoFar() - before, 1024 * 1024);

    // Anything else is still read whole.
    const DataInspectorViewModel::Reading json = DataInspectorViewModel::readContent(fileAt(dir.filePath("doc.json")));
    EXPECT_EQ(json.format, F::json);
    // Two questions in order: whether there is content at all, which the database above lacked,
    // and whether what it holds is itself a success. The first must hold before the second may be
    // asked.
    ASSERT_TRUE(json.content && *json.content);
}

TEST(DataInspectorFormatDetection, FilesUpToTheLimitAreExaminedLargerOnesAndOtherItemsAreUnknown)
{
    TempDir dir;
    // The limit is inclusive. Both files carry the same header, so the single extra byte alone
    // makes the second one unknown.
    writeSparse(dir.filePath("limit.sqlite"), "SQLite format 3", maximumInspectedFileSize);
    writeSparse(dir.filePath("over.sqlite"), "SQLite format 3", maximumInspectedFileSize + 1);
    EXPECT_EQ(detectDataInspectorFormat(fileAt(dir.filePath("limit.sqlite"))), F::sqlite);
    EXPECT_EQ(detectDataInspectorFormat(fileAt(dir.filePath("over.sqlite"))), F::unknown);

    writeFile(dir.filePath("doc.json"), "[1]");
    // The link leads to a file that is JSON, so the unknown expected for it comes from the kind of
    // item and not from its bytes.
    ASSERT_TRUE(QFile::link(dir.filePath("doc.json"), dir.filePath("link.json")));
    ASSERT_TRUE(QDir(dir.path()).mkdir("folder.json"));
    // Nobody has the writing end open, so an ordinary blocking open for reading would wait for a
    // writer and hang the test.
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir.filePath("pipe.json")).constData(), 0600), 0);
    writeFile(dir.filePath("locked.json"), "[1]");
    // With no permission bits left the content can't be read, and the detection must answer
    // unknown rather than fail.
    ASSERT_EQ(::chmod(QFile::encodeName(dir.filePath("locked.json")).constData(), 0), 0);

    EXPECT_EQ(detectDataInspectorFormat(fileAt(dir.filePath("doc.json"))), F::json);
    EXPECT_EQ(detectDataInspectorFormat(fileAt(dir.filePath("link.json"))), F::unknown);
    EXPECT_EQ(detectDataInspectorFormat(fileAt(dir.filePath("folder.json"))), F::unknown);
    // A pipe never blocks the detection.
    EXPECT_EQ(detectDataInspectorFormat(fileAt(dir.filePath("pipe.json"))), F::unknown);
    EXPECT_EQ(detectDataInspectorFormat(fileAt(dir.filePath("missing.json"))), F::unknown);
    // Root reads files whatever their permission bits say, so the expectation holds only for other
    // users.
    if (::geteuid() != 0) {
        EXPECT_EQ(detectDataInspectorFormat(fileAt(dir.filePath("locked.json"))), F::unknown);
    }
}

// MARK: editability

const QString preferencesNote = QStringLiteral(
    "UserDefaults values are cached in memory by the running app and by the system while it runs, so a direct file "
    "edit isn't reliably observed. Read only.");
// Expected only when both Z_METADATA and Z_PRIMARYKEY are among the tables, in upper case; it then
// takes the place of the general SQLite note.
const QString storeNote = QStringLiteral(
    "SwiftData backing store. Read only \u2014 Quorvel never edits SwiftData/Core Data internal tables.");
// The note for the remaining databases, including one whose tables were not read.
const QString sqliteNote = QStringLiteral("SQLite databases are read only in Quorvel \u2014 editing risks app "
                                          "invariants, triggers, and WAL consistency that Quorvel can't verify.");

// Builds a database description in memory, without a file. The tests vary only the table names;
// the journal mode, the empty columns and the zero row counts are filler.
SQLiteInspector::Database databaseWith(QStringList names)
{
    SQLiteInspector::Database database{.tables = {}, .journalMode = QStringLiteral("delete")};
    for (const QString& name : names)
        database.tables.append({.name = name, .isView = false, .columns = {}, .rowCount = 0});
    return database;
}

struct EditabilityCase {
    const char* name;
    F format;
    QString path;
    // No value means that no tables are known: the file isn't a database, or it is one that wasn't
    // read.
    std::optional<SQLiteInspector::Database> database;
    // Whether the file may be edited, then the reason shown when it may not; an editable file has
    // no reason.
    DataInspectorEditability expected;
};

class Editability : public ::testing::TestWithParam<EditabilityCase> { };

TEST_P(Editability, FollowsFormatPathAndTables)
{
    const EditabilityCase& c = GetParam();
    EXPECT_EQ(DataInspectorEditability::forFile(c.format, c.path, c.database), c.expected);
}

// The Preferences rule needs both a property list format and the exact spelling
// Library/Preferences: JSON in that folder stays editable, and so does a property list under
// library/preferences. Databases are read only in each of these rows, and the table names decide
// only which note is given.
INSTANTIATE_TEST_SUITE_P(
    Files, Editability,
    ::testing::Values(
        EditabilityCase{"preferencesPlist", F::plistXML, "Library/Preferences/x.plist", {}, {false, preferencesNote}},
        EditabilityCase{
            "preferencesBinaryPlist", F::plistBinary, "Library/Preferences/x.plist", {}, {false, preferencesNote}},
        EditabilityCase{"documentsPlist", F::plistXML, "Documents/x.plist", {}, {true, std::nullopt}},
        EditabilityCase{
            "lowerCasePreferences", F::plistBinary, "library/preferences/x.plist", {}, {true, std::nullopt}},
        EditabilityCase{"jsonUnderPreferences", F::json, "Library/Preferences/x.json", {}, {true, std::nullopt}},
        EditabilityCase{"coreDataStore",
                        F::sqlite,
                        "Library/x.sqlite",
                        databaseWith({"Z_METADATA", "Z_PRIMARYKEY", "ZNOTE"}),
                        {false, storeNote}},
        EditabilityCase{
            "metadataOnly", F::sqlite, "Library/x.sqlite", databaseWith({"Z_METADATA"}), {false, sqliteNote}},
        EditabilityCase{"lowerCaseStoreNames",
                        F::sqlite,
                        "Library/x.sqlite",
                        databaseWith({"z_metadata", "z_primarykey"}),
                        {false, sqliteNote}},
        EditabilityCase{"databaseNotRead", F::sqlite, "Library/x.sqlite", std::nullopt, {false, sqliteNote}},
        EditabilityCase{"unknown",
                        F::unknown,
                        "Documents/x.bin",
                        {},
                        {false, QStringLiteral("This file isn't a format Quorvel can edit.")}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DataInspectorFormatTitles, NameEachFormat)
{
    EXPECT_EQ(dataInspectorFormatTitle(F::plistXML), "Property List (XML)");
    EXPECT_EQ(dataInspectorFormatTitle(F::plistBinary), "Property List (Binary)");
    EXPECT_EQ(dataInspectorFormatTitle(F::json), "JSON");
    EXPECT_EQ(dataInspectorFormatTitle(F::sqlite), "SQLite Database");
    EXPECT_EQ(dataInspectorFormatTitle(F::unknown), "Unknown");
}

} // namespace
