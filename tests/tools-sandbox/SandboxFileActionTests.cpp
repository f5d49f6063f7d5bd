// The browser model's file actions: the session check before each, and what each action leaves in
// the model and on disk.
#include "FolderAboveSwap.h"
#include "SandboxModelTestSupport.h"

#include <gtest/gtest.h>

using namespace quorvel;
using namespace quorvel::test;

namespace {

// Two files and a folder go into Documents, and two source files into mac, before any session
// opens. A test opens the session and enters Documents itself, so it can still change the
// container or the simulator's answers first.
struct FileActions : BrowserFixture, ::testing::Test {
    FileActions()
    {
        writeFile(at("Documents/a.txt"), "a");
        writeFile(at("Documents/b.txt"), "b");
        makeFolder(at("Documents/Folder"));
        writeFile(folder.filePath("mac/new.txt"), "new");
        writeFile(folder.filePath("mac/other.txt"), "other");
    }

    QString mac(const QString& name) const { return folder.filePath("mac/" + name); }
    // A missing name records a failure and yields a default item, so the test runs on instead of
    // reading an empty optional. ASSERT_TRUE can't stand here, because it needs a function that
    // returns void.
    SandboxItem item(const QString& name) const
    {
        const auto found = listed(name);
        EXPECT_TRUE(found) << name.toStdString();
        return found.value_or(SandboxItem{});
    }
    // Every action of the model against one item, each answering the error it left.
    QStringList everyActionOn(const SandboxItem& target)
    {
        QStringList errors;
        // Clearing the error after each action makes one that left none show up as "-" instead of
        // repeating the error of the action before it.
        const auto record = [&] {
            errors << operationError();
            model->setOperationError(std::nullopt);
        };
        // The same target value goes through the whole run. That works because the callers expect
        // every action to be refused: after a rename that succeeded, the later steps would look
        // for a name that is gone.
        await(model->rename(target, "renamed.txt"));
        record();
        await(model->deleteItem(target));
        record();
        await(model->replace(target, mac("new.txt")));
        record();
        await(model->importItems({mac("new.txt")}));
        record();
        // Export hands its error back as its result and not through operationError, so it is read
        // from there. It adds the fifth entry to the list.
        const auto exported = await(model->exportItem(target, folder.filePath("exported.txt")));
        errors << (exported ? QStringLiteral("-") : describe(exported.error()));
        return errors;
    }
};

// MARK: the session check

TEST_F(FileActions, WithoutASessionEveryActionIsStale)
{
    openSession();
    enter({"Documents"});
    const SandboxItem a = item("a.txt");
    // The failing answer is queued only after the first session is open, otherwise that session
    // would take it. The item is fetched beforehand too, since the listing shows only a failure
    // afterwards.
    simulator.answers["get_app_container"].push_back(exitWith(1));
    openSession(); // fails: no session, the path stays
    ASSERT_EQ(listing(), "failure: containerUnavailable(X)");
    // QStringList(5, "staleSession") is a list of five equal strings, one each for rename, delete,
    // replace, import and export.
    EXPECT_EQ(everyActionOn(a), QStringList(5, "staleSession"));
    EXPECT_EQ(SandboxError(SandboxError::StaleSession{}).message(),
              "The simulator, app, or container changed \u2014 refresh and try again.");
    EXPECT_EQ(entriesOf(at("Documents")), QStringList({"Folder", "a.txt", "b.txt"}));
}

TEST_F(FileActions, AnotherTargetInTheSelectionIsStaleAndChangesNothing)
{
    openSession();
    enter({"Documents"});
    const SandboxItem a = item("a.txt");
    // Only the selection moves to the other app. The browser still lists the first app's
    // Documents, as the last check shows, so the item looks valid and the mismatch alone has to
    // stop the action.
    selection->selectApp("W");
    EXPECT_EQ(everyActionOn(a), QStringList(5, "staleSession"));
    EXPECT_EQ(entriesOf(at("Documents")), QStringList({"Folder", "a.txt", "b.txt"}));
    EXPECT_EQ(listing(), "loaded: Folder/, a.txt, b.txt");
}

TEST_F(FileActions, AShutDownSimulatorOrARemovedAppIsReportedAndTheListingStays)
{
    openSession();
    enter({"Documents"});
    const SandboxItem a = item("a.txt");
    simulator.appsByUDID["A"] = {"W"};
    selection->refreshApps();
    // The app list is refreshed in the background. Deleting before it has shrunk to the one
    // remaining app could still find X in the old list and remove the file.
    WAIT_UNTIL(appDiscovery->apps().size() == 1);
    await(model->deleteItem(a));
    EXPECT_EQ(operationError(), "appNotInstalled(X)");

    // The simulator's app list still lacks X here, yet the answer becomes simulatorNotBooted, so
    // the state of the device is reported ahead of the missing app.
    shutDown("A");
    refreshDevices();
    await(model->deleteItem(a));
    EXPECT_EQ(operationError(), "simulatorNotBooted");
    EXPECT_EQ(listing(), "loaded: Folder/, a.txt, b.txt");
    EXPECT_TRUE(QFile::exists(at("Documents/a.txt")));
}

TEST_F(FileActions, AMovedContainerOpensANewSessionAndTouchesNeither)
{
    openSession();
    enter({"Documents"});
    const SandboxItem a = item("a.txt");
    // container() follows the simulator's current root, so the old path must be saved before the
    // root changes. Later calls give the new container.
    const QString oldContainer = container();
    const int generation = model->session()->generation;
    simulator.containerRoot = folder.filePath("reinstalled"); // the app was installed again
    makeContainer("A", "X");

    await(model->rename(a, "renamed.txt"));
    EXPECT_EQ(operationError(), "staleSession");
    // This has to be an ASSERT, as the next lines read through the session.
    ASSERT_TRUE(model->session());
    EXPECT_GT(model->session()->generation, generation);
    EXPECT_EQ(model->session()->containerURL, container());
    EXPECT_TRUE(model->pathStack().isEmpty());
    EXPECT_EQ(listing(), "loaded: Documents/, Library/, tmp/");
    EXPECT_EQ(entriesOf(oldContainer + "/Documents"), QStringList({"Folder", "a.txt", "b.txt"}));
    // The new container's Documents starts out empty, so a rename that had carried over into it
    // would show up here.
    EXPECT_EQ(entriesOf(container() + "/Documents"), QStringList());
}

// The app's data made anew at the same path (a reset, say): the action writes in neither folder
// and the browser starts again at the new one's root; the action done again goes there, never into
// the folder the first session held.
TEST_F(FileActions, AContainerMadeAnewAtTheSamePathIsNewAndTheOldOneIsNeverWrittenAgain)
{
    openSession();
    enter({"Documents"});
    const SandboxItem a = item("a.txt");
    const QString old = container() + ".old";
    // Renaming the directory keeps it alive under another name. A handle opened earlier would
    // still reach it, which is why the test looks into the old folder again at the end.
    ASSERT_TRUE(QDir().rename(container(), old));
    makeContainer("A", "X");
    // The new container gets a file at the same relative path, so looking for a.txt by name would
    // succeed and could not tell the two containers apart.
    writeFile(at("Documents/a.txt"), "new a");

    await(model->rename(a, "renamed.txt"));
    EXPECT_EQ(operationError(), "staleSession");
    EXPECT_EQ(listing(), "loaded: Documents/, Library/, tmp/");
    // A success doesn't clear the last error, so without this line the second rename would still
    // show staleSession.
    model->setOperationError(std::nullopt);
    enter({"Documents"});
    // The item is looked up afresh in the new listing; the one fetched earlier came from the
    // container that was moved away.
    await(model->rename(item("a.txt"), "renamed.txt"));
    EXPECT_EQ(operationError(), "-");
    EXPECT_EQ(entriesOf(at("Documents")), QStringList({"renamed.txt"}));
    EXPECT_EQ(entriesOf(old + "/Documents"), QStringList({"Folder", "a.txt", "b.txt"}));
}

TEST_F(FileActions, EveryActionLooksTheContainerUpAgain)
{
    openSession();
    enter({"Documents"});
    // The count is taken after opening and entering, so only the two actions add to it. Exactly
    // two more also means that the reload after an action looks nothing up by itself.
    const int lookups = simulator.count("get_app_container");
    await(model->rename(item("a.txt"), "c.txt"));
    await(model->deleteItem(item("b.txt")));
    EXPECT_EQ(simulator.count("get_app_container"), lookups + 2);
    // The lookup succeeds with exit status 0 but prints "(null)" instead of a path. That must
    // count as no container, just like a failing command.
    simulator.answers["get_app_container"].push_back(exitWith(0, "(null)\n"));
    await(model->deleteItem(item("c.txt")));
    EXPECT_EQ(operationError(), "containerUnavailable(X)");
}

// MARK: rename, delete and replace

TEST_F(FileActions, RenamingTheSelectionKeepsItSelectedUnderItsNewName)
{
    openSession();
    enter({"Documents"});
    model->setSelectedItem(item("a.txt"));
    await(model->rename(item("a.txt"), "c.txt"));
    EXPECT_EQ(operationError(), "-");
    EXPECT_EQ(listing(), "loaded: Folder/, b.txt, c.txt");
    EXPECT_EQ(selected(), "Documents/c.txt");

    // A name with a leading dot drops out of the listing, so the selection is cleared although the
    // file still exists.
    await(model->rename(item("c.txt"), ".hidden.txt"));
    EXPECT_EQ(listing(), "loaded: Folder/, b.txt");
    EXPECT_EQ(selected(), "-");

    await(model->rename(item("b.txt"), "Folder"));
    EXPECT_EQ(operationError(), "destinationExists(Folder)");
    EXPECT_EQ(model->operationError()->message(), "Folder already exists.");
    // c.txt is free again because that file is now .hidden.txt. This rename succeeds, and the
    // error checked next is the one left by the rename before.
    await(model->rename(item("b.txt"), "c.txt"));
    EXPECT_EQ(operationError(), "destinationExists(Folder)") << "a success leaves the last error for the view to clear";
}

TEST_F(FileActions, DeletingClearsOnlyTheSelectionOfTheDeletedItem)
{
    openSession();
    enter({"Documents"});
    model->setSelectedItem(item("a.txt"));
    await(model->deleteItem(item("b.txt")));
    EXPECT_EQ(selected(), "Documents/a.txt");
    await(model->deleteItem(item("a.txt")));
    EXPECT_EQ(selected(), "-");
    EXPECT_EQ(listing(), "loaded: Folder/");
    EXPECT_EQ(entriesOf(at("Documents")), QStringList({"Folder"}));
}

TEST_F(FileActions, ATopLevelFolderIsProtectedAndNothingReloads)
{
    openSession();
    // An unchanged load token shows that the refused deletion started no new load.
    const int token = model->loadToken();
    // The root items come in the order Documents, Library, tmp, so index 1 is Library.
    await(model->deleteItem(SandboxItem::rootItems()[1]));
    EXPECT_EQ(operationError(), "rootProtected(Library)");
    EXPECT_EQ(model->operationError()->message(), "Library can't be deleted.");
    EXPECT_EQ(model->loadToken(), token);
    EXPECT_TRUE(QFile::exists(at("Library/Preferences")));
}

TEST_F(FileActions, ReplacingKeepsTheSelectionWithItsNewSize)
{
    openSession();
    enter({"Documents"});
    model->setSelectedItem(item("a.txt"));
    await(model->replace(item("a.txt"), mac("other.txt")));
    EXPECT_EQ(operationError(), "-");
    ASSERT_EQ(selected(), "Documents/a.txt");
    // a.txt held one byte and "other" has five, so a size of 5 proves that the selected item was
    // described again after the replacement.
    EXPECT_EQ(model->selectedItem()->size, 5);
    EXPECT_EQ(readFile(at("Documents/a.txt")), "other");

    await(model->replace(item("Folder"), mac("other.txt")));
    EXPECT_EQ(operationError(), "unsupportedItem(Folders can't be replaced.)");
}

// MARK: import

TEST_F(FileActions, ImportNeedsSourcesAnOpenFolderAndACurrentSession)
{
    openSession();
    // An empty list of sources returns without an error even at the root, so it is checked before
    // the need for an open folder.
    EXPECT_TRUE(await(model->importItems({})).isEmpty());
    EXPECT_EQ(operationError(), "-");
    EXPECT_TRUE(await(model->importItems({mac("new.txt")})).isEmpty());
    EXPECT_EQ(operationError(), "unsupportedItem(Open a folder first.)");
    model->setOperationError(std::nullopt);

    enter({"Documents"});
    shutDown("A");
    refreshDevices();
    // gone.txt was never created, yet it gets the same error as the others: the session is checked
    // before any source is looked at. There is still one outcome for each source, in the order
    // given.
    const auto refused = await(model->importItems({mac("new.txt"), mac("other.txt"), mac("gone.txt")}));
    ASSERT_EQ(refused.size(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(refused[i].sourceURL, QStringList({mac("new.txt"), mac("other.txt"), mac("gone.txt")})[i]);
        EXPECT_EQ(describe(refused[i].outcome.error()), "simulatorNotBooted");
    }
    // The ids differ even when the outcomes carry the same error, so they can't be derived from
    // the error.
    EXPECT_NE(refused[0].id, refused[1].id);
    EXPECT_EQ(operationError(), "simulatorNotBooted");
}

TEST_F(FileActions, ImportedItemsAppearUnderFreeNamesWithoutBeingSelected)
{
    openSession();
    enter({"Documents"});
    // This source shares its name with a file already in Documents, so the copy has to become "a
    // 2.txt". The missing second source must not stop the third.
    writeFile(mac("a.txt"), "another a");
    model->setSelectedItem(item("b.txt"));
    const auto outcomes = await(model->importItems({mac("a.txt"), mac("gone.txt"), mac("new.txt")}));
    ASSERT_EQ(outcomes.size(), 3);
    EXPECT_EQ(outcomes[0].outcome->relativePath, "Documents/a 2.txt");
    EXPECT_EQ(outcomes[1].outcome.error().message(), "Import failed: The source file is no longer available.");
    EXPECT_EQ(outcomes[2].outcome->relativePath, "Documents/new.txt");
    EXPECT_EQ(listing(), "loaded: Folder/, a 2.txt, a.txt, b.txt, new.txt");
    EXPECT_EQ(selected(), "Documents/b.txt");
    EXPECT_EQ(operationError(), "-") << "per-source failures stay in the outcomes";
}

// MARK: export

TEST_F(FileActions, ExportRefusesFoldersAndTakenDestinationsAndTouchesNothingInTheModel)
{
    openSession();
    enter({"Documents"});
    model->setSelectedItem(item("b.txt"));
    const QString listed = listing();
    const int token = model->loadToken();
    // The message comes from the result alone. After two refusals operationError is still "-", so
    // a caller that ignores the result never learns of the failure.
    const auto exportTo = [&](const SandboxItem& item, const QString& destination) {
        const auto result = await(model->exportItem(item, destination));
        return result ? QStringLiteral("ok") : result.error().message();
    };

    EXPECT_EQ(exportTo(item("Folder"), folder.filePath("out")), "Exporting a folder isn't supported yet.");
    EXPECT_FALSE(QFile::exists(folder.filePath("out")));
    writeFile(folder.filePath("taken.txt"), "mine");
    EXPECT_EQ(exportTo(item("a.txt"), folder.filePath("taken.txt")), "taken.txt already exists.");
    EXPECT_EQ(readFile(folder.filePath("taken.txt")), "mine");
    EXPECT_EQ(exportTo(item("a.txt"), folder.filePath("out.txt")), "ok");
    EXPECT_EQ(readFile(folder.filePath("out.txt")), "a");

    EXPECT_EQ(operationError(), "-");
    EXPECT_EQ(selected(), "Documents/b.txt");
    EXPECT_EQ(listing(), listed);
    EXPECT_EQ(model->loadToken(), token);
}

// MARK: a folder above the container swapped

struct SwapCase {
    const char* name;
    // The test compares this text with rename, delete and replace; any other value runs the
    // import.
    const char* action;
    int levels; // 1: the device's folder, 2: the folder of every device
};

// GoogleTest finds PrintTo through the namespace of its argument, so it has to stay beside
// SwapCase. Without it, failures would print the raw bytes of the struct.
void PrintTo(const SwapCase& swapCase, std::ostream* out)
{
    *out << swapCase.name;
}

// FileActions already derives from ::testing::Test, so only the parameter interface is added.
// TestWithParam would bring in a second Test base.
struct SwappedAbove : FileActions, ::testing::WithParamInterface<SwapCase> { };

// A folder above the browsed container swapped for a link to a copy of it outside, after the session
// began: the action writes in neither, says that the container changed, and the browser starts
// again at the root of what the container's path leads to now.
TEST_P(SwappedAbove, TheActionIsRefusedAndNothingIsWritten)
{
    openSession();
    enter({"Documents"});
    const SandboxItem a = item("a.txt");
    const FolderAboveSwap swap(container(), GetParam().levels, folder.filePath("outside"));
    // Both trees are recorded after the swap, so the later comparison covers only what the action
    // itself does.
    const QStringList decoy = treeOf(swap.decoy);
    const QStringList real = treeOf(swap.real);

    // As a QString the comparisons below are by text; two const char pointers would be compared by
    // address.
    const QString action = GetParam().action;
    if (action == "rename")
        await(model->rename(a, "renamed.txt"));
    else if (action == "delete")
        await(model->deleteItem(a));
    else if (action == "replace")
        await(model->replace(a, mac("new.txt")));
    else
        EXPECT_FALSE(await(model->importItems({mac("new.txt")})).value(0).outcome);
    EXPECT_EQ(operationError(), "staleSession");
    EXPECT_EQ(treeOf(swap.decoy), decoy);
    EXPECT_EQ(treeOf(swap.real), real);
    EXPECT_EQ(listing(), "loaded: Documents/, Library/, tmp/");
}

// Four actions at two levels make eight cases. The last argument names each one, so a failure
// reads as .../ReplaceAllDevices instead of a number; GoogleTest accepts only letters, digits and
// underscores in such names.
INSTANTIATE_TEST_SUITE_P(
    Actions, SwappedAbove,
    ::testing::Values(SwapCase{"RenameDeviceFolder", "rename", 1}, SwapCase{"DeleteDeviceFolder", "delete", 1},
                      SwapCase{"ReplaceDeviceFolder", "replace", 1}, SwapCase{"ImportDeviceFolder", "import", 1},
                      SwapCase{"RenameAllDevices", "rename", 2}, SwapCase{"DeleteAllDevices", "delete", 2},
                      SwapCase{"ReplaceAllDevices", "replace", 2}, SwapCase{"ImportAllDevices", "import", 2}),
    [](const ::testing::TestParamInfo<SwapCase>& info) { return std::string(info.param.name); });

} // namespace
