/*
 * Exercises the Workspace store against real files in a temporary folder: what it reads, what it
 * backs up, what it refuses, and what it writes after each change. A test puts bytes at the
 * fixture's path, calls load(), changes the store, then compares the store in memory with the file
 * on disk. The file must be in place before load(), because that call is where the store takes in
 * its content. The fixture supplies the clock and the backup function, so times can be compared
 * exactly and backup calls counted.
 */
#include "platform/ReferenceDate.h"
#include "tools/workspaces/WorkspaceCoding.h"
#include "tools/workspaces/WorkspaceStore.h"

#include "../support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTimeZone>

#include <nlohmann/json.hpp>

namespace quorvel::test {
namespace {

using nlohmann::json;

// Written in upper case because some tests compare these strings directly with the id text the
// store writes. Comparisons through uuid() do not depend on case.
const QString idA = QStringLiteral("AAAAAAAA-0000-4000-8000-000000000001");
const QString idB = QStringLiteral("BBBBBBBB-0000-4000-8000-000000000002");
const QString idC = QStringLiteral("CCCCCCCC-0000-4000-8000-000000000003");

// Holds just the members an item needs to be readable. Passing version 2 gives an item the store
// lists as an unsupported format. The half second is exact in binary, so the date can be compared
// with plain equality after a round trip.
json item(const QString& id, const char* name, int version = 1)
{
    return json{{"id", id.toStdString()},
                {"schemaVersion", version},
                {"name", name},
                {"createdAt", 700000000.5},
                {"updatedAt", 700000000.5},
                {"simulatorPreference", json::object()},
                {"quickActionRawValues", json::array()}};
}

QUuid uuid(const QString& text)
{
    return QUuid::fromString(text);
}

// A store file in a temporary support folder, a fixed clock and a backup that records its calls.
class WorkspaceStoreTest : public ::testing::Test {
protected:
    // Must stay above path, whose initialiser calls dir.filePath(); members are initialised in
    // declaration order.
    TempDir dir;
    QString path = WorkspaceStore::filePath(dir.filePath("support"));
    QDateTime now = QDateTime::fromMSecsSinceEpoch(1750000000000, QTimeZone::utc());
    int backups = 0;
    // With `written` the real backup runs. Any other value is handed back to the store as the
    // outcome and no copy is made, which lets a test stage a failed or an earlier backup.
    JSONStoreBackup::BackupOutcome::Disposition backupDisposition =
        JSONStoreBackup::BackupOutcome::Disposition::written;

    void write(const json& document) { writeFile(path, QByteArray::fromStdString(document.dump())); }
    json readBack() const { return json::parse(readFile(path).toStdString()); }

    // Each call builds a new store from the file as it is then. The two closures capture the
    // fixture, so a store must not outlive the test that loaded it.
    WorkspaceStore load()
    {
        return WorkspaceStore::load(path,
                                    {.backup =
                                         [this](const QString& file, const QByteArray& bytes, const QDateTime& time) {
                                             // Counted before the disposition is looked at, so
                                             // staged outcomes count as calls too.
                                             ++backups;
                                             if (backupDisposition
                                                 != JSONStoreBackup::BackupOutcome::Disposition::written)
                                                 return JSONStoreBackup::BackupOutcome{backupDisposition, std::nullopt};
                                             return JSONStoreBackup::backUpUnreadableFileReporting(file, bytes, time);
                                         },
                                     .now =
                                         [this] {
                                             return now;
                                         }});
    }
    Workspace named(const QString& name) const { return Workspace::make({.name = name}); }
};

// Loading a missing file is no problem and needs no backup; the folder and file come with the
// first create().
TEST_F(WorkspaceStoreTest, NoFileGivesAnEmptyStoreAndTheFirstSaveMakesAPrivateFolder)
{
    WorkspaceStore store = load();
    EXPECT_TRUE(store.entries().isEmpty());
    EXPECT_EQ(store.loadProblem(), WorkspaceStore::LoadProblem::none);
    ASSERT_TRUE(store.create(named("Checkout")));
    // The mask strips the file type bits, leaving the permissions: 0700 gives access to the owner
    // alone.
    EXPECT_EQ(modeOf(dir.filePath("support/Workspaces")) & 0777, 0700u);
    const json file = readBack();
    EXPECT_EQ(file["schemaVersion"], 1);
    EXPECT_EQ(file["workspaces"].size(), 1u);
    // Creating a Workspace does not make it the active one, and without an active one the member
    // is left out, not written as null.
    EXPECT_FALSE(file.contains("activeWorkspaceID"));
    // Pretty-printed, members sorted.
    EXPECT_TRUE(readFile(path).startsWith("{\n  \"schemaVersion\""));
    EXPECT_EQ(backups, 0);
}

// Files that leave an empty store, with or without a backup of their bytes.
struct ShapeCase {
    // Also becomes the suffix of the generated test's name, so it must be unique and made of
    // letters, digits and underscores.
    const char* name;
    QByteArray bytes;
    bool backedUp;
};

// Adds the parameter to the existing fixture. WithParamInterface is used because the base already
// derives from ::testing::Test, which TestWithParam would bring in a second time.
class WorkspaceStoreShapes : public WorkspaceStoreTest, public ::testing::WithParamInterface<ShapeCase> { };

TEST_P(WorkspaceStoreShapes, LeaveAnEmptyStore)
{
    writeFile(path, GetParam().bytes);
    const WorkspaceStore store = load();
    EXPECT_TRUE(store.entries().isEmpty());
    // Matters for emptyListWithActiveID: its id is well formed, but no entry carries it, so it is
    // dropped.
    EXPECT_FALSE(store.activeWorkspaceID());
    EXPECT_EQ(backups, GetParam().backedUp ? 1 : 0);
    if (GetParam().backedUp) {
        const QStringList copies = QDir(QFileInfo(path).path()).entryList({"workspaces.unreadable-*.json"});
        EXPECT_EQ(copies.size(), 1);
    }
}

// Zero bytes and a well-formed empty list hold nothing to lose, so neither is backed up. In the
// other cases the file as a whole is unreadable. In numberAmongItems a single element that is no
// object is enough to reject the entire list.
INSTANTIATE_TEST_SUITE_P(
    Files, WorkspaceStoreShapes,
    ::testing::Values(
        ShapeCase{"zeroBytes", "", false},
        ShapeCase{
            "emptyListWithActiveID",
            "{\"schemaVersion\":1,\"workspaces\":[],\"activeWorkspaceID\":\"AAAAAAAA-0000-4000-8000-000000000001\"}",
            false},
        ShapeCase{"topLevelArray", "[]", true}, ShapeCase{"withoutWorkspaces", "{\"schemaVersion\":1}", true},
        ShapeCase{"numberAmongItems", "{\"workspaces\":[{\"id\":\"x\"},3]}", true},
        // The scenario file's envelope is not this file's.
        ShapeCase{"scenarioEnvelope", "{\"formatVersion\":1,\"items\":[]}", true},
        ShapeCase{"notJSON", "{\"workspaces\":", true}),
    [](const ::testing::TestParamInfo<ShapeCase>& info) { return std::string(info.param.name); });

// Six items go in and three entries come out. The first "Checkout", the version 2 item and the
// nameless one are kept; the repeated id, the item without an id and the one whose schemaVersion
// is text are dropped.
TEST_F(WorkspaceStoreTest, KeepsUnreadableItemsHiddenAndWritesThemBackUnchanged)
{
    json future = item(idB, "From a newer version", 2);
    // Nested values of mixed types, so the later comparison shows that members unknown to this
    // version come back intact.
    future["widgets"] = json{{"layout", json::array({1, 2.5, "x"})}};
    json nameless = item(idC, "");
    // The version is supported but a required member is gone, so this item is reported as
    // unsupported with version 1.
    nameless.erase("name");
    write(json{{"schemaVersion", 1},
               {"workspaces",
                json::array({item(idA, "Checkout"), future, nameless, item(idA, "Repeated id"),
                             json{{"schemaVersion", 1}, {"name", "no id"}},
                             json{{"id", "DDDDDDDD-0000-4000-8000-000000000004"}, {"schemaVersion", "1"}}})}});
    WorkspaceStore store = load();

    // Unlike scenarios: a repeated id is dropped, and what does not read is not listed.
    ASSERT_EQ(store.entries().size(), 3);
    ASSERT_TRUE(store.entries()[1].unsupportedFormat() && store.entries()[2].unsupportedFormat());
    EXPECT_EQ(*store.entries()[1].unsupportedFormat(), (WorkspaceStoreEntry::UnsupportedFormat{uuid(idB), 2}));
    EXPECT_EQ(*store.entries()[2].unsupportedFormat(), (WorkspaceStoreEntry::UnsupportedFormat{uuid(idC), 1}));
    ASSERT_EQ(store.workspaces().size(), 1);
    EXPECT_EQ(store.workspaces().front().name, QStringLiteral("Checkout"));
    EXPECT_FALSE(store.workspace(uuid(idB)));

    // Unsupported entries cannot be reached through update() or markOpened(), which answer
    // notFound as if the id were absent.
    EXPECT_EQ(store.update(Workspace::make({.id = uuid(idB), .name = "Mine now"})).error(),
              WorkspaceStoreError::notFound);
    EXPECT_EQ(store.markOpened(uuid(idC)).error(), WorkspaceStoreError::notFound);
    ASSERT_TRUE(store.create(named("New")));
    const json file = readBack();
    // The three kept entries plus the new one. The dropped items do not return, and the hidden
    // ones keep their places at 1 and 2.
    ASSERT_EQ(file["workspaces"].size(), 4u);
    EXPECT_EQ(file["workspaces"][1], future);
    EXPECT_EQ(file["workspaces"][2], nameless);

    // Unlike update(), remove() does accept an unsupported entry: 4 items become 3.
    ASSERT_TRUE(store.remove(uuid(idB)));
    EXPECT_EQ(readBack()["workspaces"].size(), 3u);
}

TEST_F(WorkspaceStoreTest, AnItemNestedTooDeeplyIsBackedUpWithoutOverflowingTheStack)
{
    const int depth = 100000;
    const std::string nested = std::string(depth, '[') + std::string(depth, ']');
    // A placeholder is swapped for the brackets in the finished text, because dumping a value
    // nested this deeply would itself recurse. The placeholder is 8 characters long with its
    // quotes.
    json deep = item(idB, "Deep", 2);
    deep["deep"] = "NESTED";
    std::string text = json{{"schemaVersion", 1}, {"workspaces", {item(idA, "Kept"), deep}}}.dump();
    text.replace(text.find("\"NESTED\""), 8, nested);
    writeFile(path, QByteArray::fromStdString(text));
    const WorkspaceStore store = load();
    // The whole file is given up, including the readable "Kept" item. Since the backup was
    // written, loadProblem() stays none.
    EXPECT_TRUE(store.entries().isEmpty());
    EXPECT_EQ(store.loadProblem(), WorkspaceStore::LoadProblem::none);
    EXPECT_EQ(backups, 1);
}

// These files have no top-level schemaVersion and are read all the same.
TEST_F(WorkspaceStoreTest, ActiveIDMustNameAKeptEntry)
{
    write(json{{"workspaces", json::array({item(idA, "A"), item(idB, "B", 2)})},
               {"activeWorkspaceID", idC.toStdString()}});
    EXPECT_FALSE(load().activeWorkspaceID());
    // An unsupported entry may be the active one; the id is read in either case.
    write(json{{"workspaces", json::array({item(idA, "A"), item(idB, "B", 2)})},
               {"activeWorkspaceID", idB.toLower().toStdString()}});
    EXPECT_EQ(load().activeWorkspaceID(), uuid(idB));
    // An active id that is not text reads as absent.
    write(json{{"workspaces", json::array({item(idA, "A")})}, {"activeWorkspaceID", 7}});
    EXPECT_FALSE(load().activeWorkspaceID());
}

TEST_F(WorkspaceStoreTest, MarkOpenedDuplicateAndDelete)
{
    write(json{{"workspaces", json::array({item(idA, "A"), item(idB, "B")})}});
    WorkspaceStore store = load();
    ASSERT_TRUE(store.markOpened(uuid(idA)));
    EXPECT_EQ(store.activeWorkspaceID(), uuid(idA));
    // The time comes from the injected clock. Opening does not count as an edit, so updatedAt
    // keeps its stored 700000000.5.
    EXPECT_EQ(store.workspace(uuid(idA))->lastOpenedAt, now);
    EXPECT_EQ(ReferenceDate::secondsSince(store.workspace(uuid(idA))->updatedAt), 700000000.5);
    EXPECT_EQ(readBack()["activeWorkspaceID"], idA.toStdString());

    const auto first = store.duplicate(uuid(idA));
    const auto second = store.duplicate(uuid(idA));
    ASSERT_TRUE(first && second);
    EXPECT_NE(first->id, second->id);
    // Both copies get the same name; no number is added to tell them apart, only their ids differ.
    EXPECT_EQ(first->name, QStringLiteral("A Copy"));
    EXPECT_EQ(second->name, QStringLiteral("A Copy"));
    EXPECT_FALSE(first->lastOpenedAt);
    // Copies go to the end of the list, and the active Workspace stays as it was.
    EXPECT_EQ(store.workspaces().last().id, second->id);
    EXPECT_EQ(store.activeWorkspaceID(), uuid(idA));

    ASSERT_TRUE(store.remove(uuid(idB)));
    EXPECT_EQ(readBack()["activeWorkspaceID"], idA.toStdString());
    // Removing the active Workspace clears the active id in memory and drops the member from the
    // file, whereas removing idB left it alone.
    ASSERT_TRUE(store.remove(uuid(idA)));
    EXPECT_FALSE(readBack().contains("activeWorkspaceID"));
    EXPECT_FALSE(store.activeWorkspaceID());
}

TEST_F(WorkspaceStoreTest, DuplicateTakesTypedValuesOnly)
{
    Workspace source = Workspace::make({.name = "Source"});
    // Assigned to the raw members directly, as the typed setters take only known tools. "future"
    // names no tool, so the copy loses it: {"future", "console"} becomes {"console"}.
    source.initialToolRawValue = QStringLiteral("future");
    source.appearancePreferenceRawValue = QStringLiteral("dark");
    source.dashboardToolRawValues = QStringList{"future", "console"};
    WorkspaceStore store = load();
    ASSERT_TRUE(store.create(source));
    const auto copy = store.duplicate(source.id);
    ASSERT_TRUE(copy);
    EXPECT_FALSE(copy->initialToolRawValue);
    EXPECT_EQ(copy->appearancePreferenceRawValue, QStringLiteral("dark"));
    EXPECT_EQ(copy->dashboardToolRawValues, QStringList{"console"});
    EXPECT_EQ(copy->createdAt, now);
}

TEST_F(WorkspaceStoreTest, UpdateKeepsDatesButUpdatedAtAndRefusesBlankNames)
{
    WorkspaceStore store = load();
    Workspace workspace = named("Checkout");
    // A day before the clock's time, so a date the store had wrongly refreshed would show.
    workspace.lastOpenedAt = now.addDays(-1);
    ASSERT_TRUE(store.create(workspace));
    const QByteArray written = readFile(path);

    // A name of spaces and line breaks counts as empty. The refused update must leave the file
    // byte for byte as it was.
    workspace.name = QStringLiteral(" \n ");
    EXPECT_EQ(store.update(workspace).error(), WorkspaceStoreError::emptyName);
    EXPECT_EQ(message(WorkspaceStoreError::emptyName), QStringLiteral("Give the Workspace a name."));
    EXPECT_EQ(readFile(path), written);

    workspace.name = QStringLiteral("Renamed");
    ASSERT_TRUE(store.update(workspace));
    const Workspace stored = *store.workspace(workspace.id);
    EXPECT_EQ(stored.updatedAt, now);
    EXPECT_EQ(stored.createdAt, workspace.createdAt);
    EXPECT_EQ(stored.lastOpenedAt, workspace.lastOpenedAt);
}

TEST_F(WorkspaceStoreTest, AFileInTheFolderPlaceFailsTheWriteAndLeavesMemoryAlone)
{
    // With a plain file where the folder belongs, the folder cannot be made and the save fails.
    // The new Workspace must then not show up in memory either.
    writeFile(dir.filePath("support/Workspaces"), "not a folder");
    WorkspaceStore store = load();
    const auto created = store.create(named("Checkout"));
    ASSERT_FALSE(created);
    EXPECT_EQ(created.error(), WorkspaceStoreError::writeFailed);
    EXPECT_EQ(message(created.error()), QStringLiteral("Couldn't write the Workspace store to disk."));
    EXPECT_TRUE(store.workspaces().isEmpty());
}

// A file that exists but was never read, or whose bytes no backup keeps, is never replaced.
TEST_F(WorkspaceStoreTest, RefusesToReplaceAFileItCouldNotReadOrKeep)
{
    // A folder at the file's own path exists but cannot be read as a file.
    ASSERT_TRUE(QDir().mkpath(path));
    WorkspaceStore folderInPlace = load();
    EXPECT_EQ(folderInPlace.loadProblem(), WorkspaceStore::LoadProblem::fileUnreadable);
    EXPECT_EQ(folderInPlace.create(named("Checkout")).error(), WorkspaceStoreError::writeFailed);
    ASSERT_TRUE(QDir(path).removeRecursively());

    writeFile(path, "garbage");
    backupDisposition = JSONStoreBackup::BackupOutcome::Disposition::failed;
    WorkspaceStore unkept = load();
    EXPECT_EQ(unkept.loadProblem(), WorkspaceStore::LoadProblem::backupFailed);
    EXPECT_EQ(unkept.create(named("Checkout")).error(), WorkspaceStoreError::writeFailed);
    // The refused create() must leave the only copy of these bytes untouched.
    EXPECT_EQ(readFile(path), QByteArray("garbage"));

    // Already backed up earlier: the bytes are safe, so the store may replace them.
    backupDisposition = JSONStoreBackup::BackupOutcome::Disposition::alreadyBackedUp;
    WorkspaceStore kept = load();
    EXPECT_EQ(kept.loadProblem(), WorkspaceStore::LoadProblem::none);
    EXPECT_TRUE(kept.create(named("Checkout")));
}

} // namespace
} // namespace quorvel::test
