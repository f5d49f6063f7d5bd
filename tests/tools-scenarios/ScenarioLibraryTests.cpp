// The scenario file: what loads, what is kept read only, what is backed up, and each operation.
#include "tools/scenarios/ScenarioLibrary.h"

#include "tools/scenarios/ScenarioCoding.h"

#include "../support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTimeZone>

#include <nlohmann/json.hpp>

#include <sys/stat.h>

using namespace quorvel;
using namespace quorvel::test;
using nlohmann::json;

namespace {

// Tests how the scenario library loads its JSON file and what it writes back. A test puts raw
// bytes in place, constructs a ScenarioLibrary, which loads at once, and then looks at its
// entries, its load problem, the backups beside the file and the file after a change. Items that
// cannot be used as scenarios but have a valid id stay as unsupported entries, while a file that
// is unreadable as a whole loads empty and is backed up. Saving is refused when replacing the file
// would lose content kept nowhere else. Opening a second library on the same path shows that disk
// and memory agree.
const char* const idA = "AAAAAAAA-0000-0000-0000-000000000001";
const char* const idB = "BBBBBBBB-0000-0000-0000-000000000002";
const char* const idC = "CCCCCCCC-0000-0000-0000-000000000003";

QUuid uuid(const char* text)
{
    return QUuid::fromString(QLatin1String(text));
}

// Joins the text without escaping, so a name must not contain quotes or backslashes.
std::string item(const char* id, const char* name)
{
    return std::string(R"({"id":")") + id + R"(","schemaVersion":1,"name":")" + name
        + R"(","steps":[],"createdAt":0,"updatedAt":0})";
}

class ScenarioLibraryFile : public ::testing::Test {
protected:
    TempDir dir;
    // Initialised from dir, so it must be declared after it. The two folders in the path do not
    // exist at first, which lets a test see when the library creates them.
    QString path = dir.filePath("support/Scenarios/scenarios.json");

    void store(const QByteArray& bytes) { writeFile(path, bytes); }
    void storeItems(const std::string& items) { store(QByteArray::fromStdString(R"({"formatVersion":1,"items":[)" + items + "]}")); }
    // Throws if the file is not valid JSON, which fails the test.
    json onDisk() const { return json::parse(readFile(path).toStdString()); }
    // Looks in the library's own folder, where backups are written, and gives an empty list if
    // that folder does not exist.
    QStringList backups() const
    {
        return QDir(QFileInfo(path).path()).entryList({"scenarios.unreadable-*"}, QDir::Files);
    }
};

TEST_F(ScenarioLibraryFile, NoFileIsEmptyAndCreatesNothingUntilTheFirstChange)
{
    ScenarioLibrary library(path);
    EXPECT_TRUE(library.entries().isEmpty());
    // Loading must leave no trace on disk; the folder appears with the first successful change.
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(path).path()));
    ASSERT_TRUE(library.add(ScenarioDefinition::makeNew()));
    // The mask drops the file type bits, leaving the permissions: access for the owner and nobody
    // else.
    EXPECT_EQ(modeOf(QFileInfo(path).path()) & 0777, 0700u);
    EXPECT_EQ(onDisk()["formatVersion"], 1);
    EXPECT_EQ(onDisk()["items"].size(), 1u);
}

struct UnreadableCase {
    const char* name;
    const char* bytes;
    // False where nothing would be lost: a file of zero bytes, or one with a readable but empty
    // item list.
    bool backedUp;
};

// Combines the file fixture with a parameter, which TEST_P needs; the fixture already derives from
// Test, so WithParamInterface is added instead of TestWithParam.
class UnreadableFile : public ScenarioLibraryFile, public ::testing::WithParamInterface<UnreadableCase> { };

TEST_P(UnreadableFile, LoadsEmptyAndBacksUpWhenItHasBytes)
{
    store(GetParam().bytes);
    ScenarioLibrary library(path);
    EXPECT_TRUE(library.entries().isEmpty());
    // Bytes that were backed up are not a load problem, so the library stays open to changes.
    EXPECT_EQ(library.loadProblem(), ScenarioLibrary::LoadProblem::none);
    const QStringList written = backups();
    if (GetParam().backedUp) {
        ASSERT_EQ(written.size(), 1);
        EXPECT_TRUE(written[0].contains(QRegularExpression(R"(^scenarios\.unreadable-\d{8}-\d{6}\.json$)"))) << written[0].toStdString();
        EXPECT_EQ(readFile(QFileInfo(path).path() + "/" + written[0]), QByteArray(GetParam().bytes));
        // Loading again keeps one copy of the same bytes.
        ScenarioLibrary again(path);
        EXPECT_EQ(backups().size(), 1);
    } else {
        EXPECT_TRUE(written.isEmpty());
    }
    // The unreadable content is kept, so the next change may write a new file.
    EXPECT_TRUE(library.add(ScenarioDefinition::makeNew()));
}

// An empty list loads even without a format version, but a few blanks count as content and are
// backed up. An item that is not an object, like the 3 in the last row, makes the whole file
// unreadable instead of being skipped.
INSTANTIATE_TEST_SUITE_P(Shapes, UnreadableFile,
                         ::testing::Values(UnreadableCase{"zeroBytes", "", false},
                                           UnreadableCase{"emptyItems", R"({"items": []})", false},
                                           UnreadableCase{"spaces", "   ", true},
                                           UnreadableCase{"emptyObject", "{}", true},
                                           UnreadableCase{"notJSON", "{items", true},
                                           UnreadableCase{"topLevelArray", "[]", true},
                                           UnreadableCase{"itemsNotArray", R"({"items": {}})", true},
                                           UnreadableCase{"itemNotObject", R"({"items": [{}, 3]})", true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ScenarioLibraryFile, PreservedItemsKeepTheirPlaceAndContent)
{
    // The nested keys are out of order on purpose, for the sorting check further down.
    const std::string preserved = std::string(R"({"id":")") + idB + R"(","schemaVersion":2,"future":{"b":1,"a":[true]}})";
    const std::string undecodable = std::string(R"({"id":")") + idC + R"(","schemaVersion":1,"name":"x","steps":[{"bad":1}],"createdAt":0,"updatedAt":0})";
    // Five items go in and three entries come out: the last two, one without an id and one whose
    // id is no UUID, are dropped. A format version of 7 does not stop the file from loading.
    store(QByteArray::fromStdString(R"({"formatVersion":7,"items":[)" + item(idA, "First") + "," + preserved + ","
                                    + undecodable + R"(,{"schemaVersion":1},{"id":"nope","schemaVersion":1}]})"));
    ScenarioLibrary library(path);
    ASSERT_EQ(library.entries().size(), 3);
    EXPECT_TRUE(library.entries()[0].scenario());
    EXPECT_EQ(*library.entries()[1].unsupported(), (ScenarioLibrary::UnsupportedFormat{uuid(idB), 2}));
    // Its version is the supported one, but the step cannot be decoded, so the item is kept like
    // one of a newer version.
    EXPECT_EQ(*library.entries()[2].unsupported(), (ScenarioLibrary::UnsupportedFormat{uuid(idC), 1}));
    EXPECT_EQ(library.scenarios().size(), 1);
    EXPECT_FALSE(library.scenario(uuid(idB)));

    ASSERT_TRUE(library.add(ScenarioDefinition::makeNew()));
    const json items = onDisk()["items"];
    EXPECT_EQ(onDisk()["formatVersion"], 1);
    ASSERT_EQ(items.size(), 4u);
    EXPECT_EQ(items[0]["name"], "First");
    // nlohmann's json keeps object keys sorted in memory, so this comparison ignores key order;
    // that is why the order is checked on the raw text below.
    EXPECT_EQ(items[1], json::parse(preserved));
    EXPECT_EQ(items[2], json::parse(undecodable));
    // Keys sorted at every level.
    const std::string text = readFile(path).toStdString();
    EXPECT_LT(text.find("\"a\""), text.find("\"b\""));
    // Unsupported entries can be seen but not changed or copied: to these operations their ids do
    // not exist.
    EXPECT_EQ(library.update(ScenarioDefinition{.id = uuid(idB)}).error(), ScenarioLibraryError::notFound);
    EXPECT_EQ(library.duplicate(uuid(idC)).error(), ScenarioLibraryError::notFound);
}

TEST_F(ScenarioLibraryFile, ReadableItemsAreWrittenAnewWithoutUnknownKeys)
{
    storeItems(R"({"id":")" + std::string(idA) + R"(","schemaVersion":1,"name":"A","steps":[],"createdAt":0,"updatedAt":0,"extra":1})");
    ScenarioLibrary library(path);
    // No item has this id, yet the removal succeeds and writes the file again, which is all this
    // test needs from it.
    ASSERT_TRUE(library.remove(uuid(idC)));
    EXPECT_FALSE(onDisk()["items"][0].contains("extra"));
    // The id is written in capitals, whereas QUuid's own text form is lower case.
    EXPECT_EQ(onDisk()["items"][0]["id"], idA);
}

TEST_F(ScenarioLibraryFile, RepeatedIdsActOnTheFirstAndDeleteRemovesAll)
{
    storeItems(item(idA, "One") + "," + item(idB, "Other") + "," + item(idA, "Two"));
    ScenarioLibrary library(path);
    ASSERT_EQ(library.entries().size(), 3);
    EXPECT_EQ(library.scenario(uuid(idA))->name, "One");

    ScenarioDefinition changed = *library.scenario(uuid(idA));
    changed.name = "Changed";
    // The library stores its own version number, so the caller's 5 must come back as 1.
    changed.schemaVersion = 5;
    const QDateTime created = changed.createdAt;
    ASSERT_TRUE(library.update(changed));
    EXPECT_EQ(library.entries()[0].scenario()->name, "Changed");
    EXPECT_EQ(library.entries()[0].scenario()->schemaVersion, 1);
    EXPECT_EQ(library.entries()[0].scenario()->createdAt, created);
    // The caller did not touch this date, so the library sets it on each update and leaves the
    // creation date alone.
    EXPECT_GT(library.entries()[0].scenario()->updatedAt, created);
    EXPECT_EQ(library.entries()[2].scenario()->name, "Two");

    const auto copy = library.duplicate(uuid(idA));
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->name, "Changed Copy");
    EXPECT_EQ(library.entries()[1].id(), copy->id); // right after its source

    ASSERT_TRUE(library.remove(uuid(idA)));
    // Before the removal there were four entries: Changed, its copy, Other and Two. Both with the
    // first id go, and the copy stays because it has its own.
    ASSERT_EQ(library.entries().size(), 2);
    EXPECT_EQ(onDisk()["items"].size(), 2u);
    EXPECT_EQ(ScenarioLibrary(path).entries(), library.entries());
}

TEST_F(ScenarioLibraryFile, AddKeepsTheCallersIdAndDatesAndStoresVersionOne)
{
    ScenarioLibrary library(path);
    ScenarioDefinition definition = ScenarioDefinition::makeNew();
    definition.schemaVersion = 9;
    ASSERT_TRUE(library.add(definition));
    // The same id is accepted twice, since add does not look for duplicates.
    ASSERT_TRUE(library.add(definition));
    EXPECT_EQ(library.entries().size(), 2);
    // Set back so that the comparison covers everything except the version, which the library
    // replaces.
    definition.schemaVersion = 1;
    EXPECT_EQ(*library.entries()[0].scenario(), definition);
    EXPECT_EQ(ScenarioLibrary(path).entries(), library.entries());
}

TEST_F(ScenarioLibraryFile, FailedWriteLeavesEntriesAndTheOldFile)
{
    storeItems(item(idA, "A"));
    ScenarioLibrary library(path);
    const QByteArray before = readFile(path);
    // A file where the folder should be makes the folder impossible.
    ScenarioLibrary blocked(dir.filePath("blocker/Scenarios/scenarios.json"));
    // Written after the library was constructed, so loading found no file and reported no problem;
    // the failure comes when the save tries to create the folder.
    writeFile(dir.filePath("blocker"), "x");
    const auto added = blocked.add(ScenarioDefinition::makeNew());
    ASSERT_FALSE(added);
    EXPECT_EQ(added.error(), ScenarioLibraryError::writeFailed);
    EXPECT_EQ(message(added.error()), "Couldn't write the scenario library to disk.");
    // A change that cannot be saved is not kept in memory either.
    EXPECT_TRUE(blocked.entries().isEmpty());

    ScenarioDefinition bad = ScenarioDefinition::makeNew();
    // JSON has no form for NaN, so the failure comes while encoding and the file on disk is not
    // touched.
    bad.steps = {ScenarioStep{QUuid::createUuid(),
                              ScenarioStepKind::RunLocationRoute{QUuid::createUuid(), std::numeric_limits<double>::quiet_NaN()}}};
    const auto encoded = library.add(bad);
    ASSERT_FALSE(encoded);
    EXPECT_EQ(encoded.error(), ScenarioLibraryError::encodingFailed);
    EXPECT_EQ(library.entries().size(), 1);
    EXPECT_EQ(readFile(path), before);
}

TEST_F(ScenarioLibraryFile, AnItemNestedTooDeeplyIsBackedUpWithoutOverflowingTheStack)
{
    // Deep enough that code calling itself once per level could run out of stack.
    const int depth = 100000;
    const std::string nested = std::string(depth, '[') + std::string(depth, ']');
    storeItems(item(idA, "Kept") + R"(,{"id":")" + idB + R"(","schemaVersion":2,"deep":)" + nested + "}");
    ScenarioLibrary library(path);
    // The readable first item is not loaded either, as the nesting makes the whole file
    // unreadable; its content survives in the backup.
    EXPECT_TRUE(library.entries().isEmpty());
    EXPECT_EQ(library.loadProblem(), ScenarioLibrary::LoadProblem::none);
    EXPECT_EQ(backups().size(), 1);
}

TEST_F(ScenarioLibraryFile, AFolderInTheFilesPlaceRefusesEverySave)
{
    // Makes a folder at the file's own path, so something is there but cannot be read as a file.
    // That must not be taken for a missing file, which would allow a save.
    QDir().mkpath(path);
    ScenarioLibrary library(path);
    EXPECT_TRUE(library.entries().isEmpty());
    EXPECT_EQ(library.loadProblem(), ScenarioLibrary::LoadProblem::fileUnreadable);
    EXPECT_TRUE(library.loadProblemMessage()->contains(path));
    EXPECT_EQ(library.add(ScenarioDefinition::makeNew()).error(), ScenarioLibraryError::writeFailed);
    EXPECT_TRUE(backups().isEmpty());
}

TEST_F(ScenarioLibraryFile, UnreadableBytesKeptNowhereAreNeverReplaced)
{
    using Disposition = JSONStoreBackup::BackupOutcome::Disposition;
    store("not json");
    // The second argument replaces the backup function, here with one that reports failure, so the
    // bytes exist nowhere but in the file.
    ScenarioLibrary failed(path, [](const QString&, const QByteArray&, const QDateTime&) {
        return JSONStoreBackup::BackupOutcome{Disposition::failed, std::nullopt};
    });
    EXPECT_EQ(failed.loadProblem(), ScenarioLibrary::LoadProblem::backupFailed);
    EXPECT_TRUE(failed.loadProblemMessage()->contains(path));
    EXPECT_EQ(failed.add(ScenarioDefinition::makeNew()).error(), ScenarioLibraryError::writeFailed);
    EXPECT_EQ(readFile(path), QByteArray("not json"));

    // Bytes already kept by an earlier backup may be replaced.
    ScenarioLibrary first(path);
    ASSERT_EQ(backups().size(), 1);
    // The first library changed nothing, so the same bytes are still there and match the earlier
    // backup; no new copy is needed for saving to be allowed.
    ScenarioLibrary second(path);
    EXPECT_EQ(second.loadProblem(), ScenarioLibrary::LoadProblem::none);
    EXPECT_TRUE(second.add(ScenarioDefinition::makeNew()));
}

TEST(JSONStoreBackupReporting, TellsAnIdenticalBackupFromAFailedWrite)
{
    using Disposition = JSONStoreBackup::BackupOutcome::Disposition;
    TempDir dir;
    const QString store = dir.filePath("scenarios.json");
    // A fixed UTC time makes the backup's name predictable: the epoch gives 19700101-000000.
    const QDateTime now = QDateTime::fromSecsSinceEpoch(0, QTimeZone::utc());
    const auto written = JSONStoreBackup::backUpUnreadableFileReporting(store, "x", now);
    EXPECT_EQ(written.disposition, Disposition::written);
    EXPECT_EQ(written.path, dir.filePath("scenarios.unreadable-19700101-000000.json"));
    const auto again = JSONStoreBackup::backUpUnreadableFileReporting(store, "x", now);
    EXPECT_EQ(again.disposition, Disposition::alreadyBackedUp);
    // The shorter function returns a path just for a newly written backup, so its empty result
    // alone does not say whether the bytes are kept; the disposition does.
    EXPECT_EQ(JSONStoreBackup::backUpUnreadableFile(store, "x", now), std::nullopt);
    // The backup goes beside the store, so it fails when that folder does not exist.
    const auto missingFolder = JSONStoreBackup::backUpUnreadableFileReporting(dir.filePath("none/s.json"), "x", now);
    EXPECT_EQ(missingFolder.disposition, Disposition::failed);
}

} // namespace
