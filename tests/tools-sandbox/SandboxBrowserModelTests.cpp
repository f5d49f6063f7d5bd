// The browser model's session, navigation and listing over a scripted simulator and a real
// container folder.
#include "SandboxModelTestSupport.h"

#include <gtest/gtest.h>

using namespace quorvel;
using namespace quorvel::test;

namespace {

// Checks the sandbox browser model from the choice of simulator and app to the listing of one
// folder. Opening a session takes the selection, waits for that simulator's app list, asks simctl
// for the container path and then lists the root, while each missing part gives a failure of its
// own. Lookups and folder reads overlap, so several tests hold answers back and release them late
// to prove that an overtaken answer changes nothing. Changes made on disk or to the devices are
// seen only after a reload, and work on other threads has to be settled before its result is
// checked.
struct BrowserSession : BrowserFixture, ::testing::Test { };

// MARK: opening a session

TEST_F(BrowserSession, StartsIdleAndExplainsEachMissingPartOfTheTarget)
{
    // The cases below remove one part of the target at a time: the app, its installation, the
    // booted simulator and then the simulator itself.
    EXPECT_EQ(listing(), "idle");
    EXPECT_FALSE(model->session());

    choose("B", std::nullopt);
    openSession();
    EXPECT_EQ(listing(), "failure: noAppSelected");

    choose("B", "X"); // X is not on B
    openSession();
    EXPECT_EQ(listing(), "failure: appNotInstalled(X)");

    // Shutting a simulator down changes only the scripted device list; the refresh is what lets
    // the model learn of it.
    shutDown("A");
    refreshDevices();
    choose("A", "X");
    openSession();
    EXPECT_EQ(listing(), "failure: simulatorNotBooted");

    selection->selectSimulator(std::nullopt);
    openSession();
    EXPECT_EQ(listing(), "failure: noSimulatorSelected");
    EXPECT_EQ(model->currentListing().as<SandboxLoadState::Failure>()->error.message(), "Select a simulator first.");
    // The generation marks changes of session state, so repeating the same failure must leave it
    // alone, or work tied to that number would be treated as outdated for nothing.
    const int generation = model->sessionGeneration();
    openSession();
    EXPECT_EQ(model->sessionGeneration(), generation) << "the same failure again changes nothing";
    // All four failures are found from the selection and the known lists, before a container
    // lookup is started.
    EXPECT_EQ(simulator.count("get_app_container"), 0);
}

TEST_F(BrowserSession, ASuccessfulSessionStartsAtTheRootOfTheContainer)
{
    openSession();
    ASSERT_TRUE(model->session());
    EXPECT_EQ(model->session()->containerURL, container());
    EXPECT_EQ(model->session()->simulatorUDID, "A");
    EXPECT_EQ(model->session()->bundleIdentifier, "X");
    EXPECT_EQ(model->session()->generation, model->sessionGeneration());
    EXPECT_EQ(listing(), "loaded: Documents/, Library/, tmp/");
    EXPECT_EQ(simulator.lastArguments(), QStringList({"simctl", "get_app_container", "A", "X", "data"}));

    // A path, a selection and an error are set up first, so that reopening the same target has
    // something to clear in each of them.
    enter({"Documents"});
    model->setSelectedItem(SandboxItem::rootItems().first());
    model->setOperationError(SandboxError::StaleSession{});
    openSession();
    EXPECT_TRUE(model->pathStack().isEmpty());
    EXPECT_EQ(selected(), "-");
    EXPECT_EQ(operationError(), "-");
    EXPECT_EQ(listing(), "loaded: Documents/, Library/, tmp/");
}

TEST_F(BrowserSession, AnInstalledSystemAppCanBeBrowsed)
{
    // Only developer apps are "visible" while there are any; a system app is still installed.
    simulator.answers["listapps"].push_back(
        exitWith(0, "{\n"
                    "    \"X\" = { CFBundleIdentifier = \"X\"; ApplicationType = User; };\n"
                    "    \"com.apple.Preferences\" = { CFBundleIdentifier = "
                    "\"com.apple.Preferences\"; ApplicationType = System; };\n"
                    "}\n"));
    selection->refreshApps();
    // Both apps are known but only one is visible. Opening a session has to look for the app among
    // all that are installed; a search of the visible ones would refuse the system app.
    WAIT_UNTIL(appDiscovery->apps().size() == 2);
    ASSERT_EQ(appDiscovery->visibleApps().size(), 1);
    selection->selectApp("com.apple.Preferences");
    openSession();
    EXPECT_EQ(listing(), "loaded: Documents/, Library/, tmp/");
}

TEST_F(BrowserSession, WaitsForTheAppListOfTheChosenSimulator)
{
    // Answers to this verb are now held until completeNext releases them, which keeps the app list
    // of B unknown.
    simulator.deferred = {"listapps"};
    selection->selectSimulator("B"); // its app list is still on its way
    selection->selectApp("Y");
    auto opening = model->openSession();
    processEvents();
    // Asking for the container before the app list is there could not tell an app that is not
    // installed from one not yet listed, so the lookup has to wait.
    EXPECT_EQ(simulator.count("get_app_container"), 0);
    // The selection's own listing and the one the model asked for.
    while (simulator.completeNext("listapps"))
        processEvents();
    await(std::move(opening));
    EXPECT_EQ(listing(), "loaded: Documents/, Library/, tmp/");
    EXPECT_EQ(model->session()->bundleIdentifier, "Y");

    // Overtaken while it waits: the later answer stands.
    selection->selectSimulator("A");
    selection->selectApp("X");
    auto waiting = model->openSession();
    processEvents();
    // A second opening overtakes the one still waiting. Its failure is final, and the late app
    // lists released below must not revive the older request.
    selection->selectSimulator(std::nullopt);
    openSession();
    // Requests made from here on are answered directly, so the loop below has to release only
    // those already held.
    simulator.deferred.clear();
    while (simulator.completeNext("listapps"))
        ;
    await(std::move(waiting));
    EXPECT_EQ(listing(), "failure: noSimulatorSelected");
}

struct ContainerAnswer {
    const char* name;
    QByteArray standardOutput;
    int status;
    bool opens;
};

// GoogleTest finds this function through the argument's type and prints the name for a failing
// case; without it the raw bytes of the struct would be shown.
void PrintTo(const ContainerAnswer& answer, std::ostream* out)
{
    *out << answer.name;
}

struct ContainerLookup : BrowserFixture, ::testing::TestWithParam<ContainerAnswer> { };

TEST_P(ContainerLookup, NeedsOneAbsoluteFolderPath)
{
    simulator.answers["get_app_container"].push_back(exitWith(GetParam().status, GetParam().standardOutput));
    openSession();
    EXPECT_EQ(listing(), GetParam().opens ? "loaded: Documents/, Library/, tmp/" : "failure: containerUnavailable(X)");
    // A session exists exactly when the answer was usable; a failed answer must not leave one half
    // open.
    EXPECT_EQ(model->session().has_value(), GetParam().opens);
}

// A zero status is not enough: "(null)", a blank line and a relative path are all refused with
// status 0. Line ends are optional, so "/data/Containers/X\r\n" and the same path without one both
// open. The root listing is a fixed set of three folders, so the path need not exist on the
// machine running the test.
INSTANTIATE_TEST_SUITE_P(Answers, ContainerLookup,
                         ::testing::Values(ContainerAnswer{"Null", "(null)\n", 0, false},
                                           ContainerAnswer{"EmptyLine", "\n", 0, false},
                                           ContainerAnswer{"Relative", "data/Containers/X\n", 0, false},
                                           ContainerAnswer{"NotInstalled", "", 2, false},
                                           ContainerAnswer{"TrailingLineBreak", "/data/Containers/X\r\n", 0, true},
                                           ContainerAnswer{"NoLineBreak", "/data/Containers/X", 0, true}),
                         [](const ::testing::TestParamInfo<ContainerAnswer>& info) {
                             // GoogleTest allows only letters, digits and underscores in these
                             // names, which is why the cases are named in one word.
                             return std::string(info.param.name);
                         });

TEST_F(BrowserSession, OnlyTheLatestLookupIsApplied)
{
    simulator.deferred = {"get_app_container"};
    auto first = model->openSession();
    // The target changes while the first lookup is still out, so two lookups are in flight for
    // different apps, and only the answer for Y may become the session.
    choose("B", "Y");
    auto second = model->openSession();
    EXPECT_EQ(listing(), "loading");
    ASSERT_TRUE(simulator.completeNext("get_app_container"));
    ASSERT_TRUE(simulator.completeNext("get_app_container"));
    await(std::move(first));
    await(std::move(second));
    ASSERT_TRUE(model->session());
    EXPECT_EQ(model->session()->bundleIdentifier, "Y");

    // A reset while a lookup runs drops its answer as well.
    auto third = model->openSession();
    // A reset counts as a newer request too: the path released next is valid, yet it must not
    // replace the failure set here.
    model->resetSession(SandboxError::NoAppSelected{});
    ASSERT_TRUE(simulator.completeNext("get_app_container"));
    await(std::move(third));
    EXPECT_EQ(listing(), "failure: noAppSelected");
    EXPECT_FALSE(model->session());
}

TEST_F(BrowserSession, AFailedLookupEndsTheSessionButKeepsThePath)
{
    openSession();
    enter({"Documents"});
    simulator.answers["get_app_container"].push_back(exitWith(1, "", "boom"));
    openSession();
    EXPECT_EQ(listing(), "failure: containerUnavailable(X)");
    EXPECT_FALSE(model->session());
    EXPECT_EQ(model->pathStack(), QStringList({"Documents"}));
    // The token counts the loads that were started, so an unchanged value proves that no load
    // began, not merely that its result was ignored.
    const int token = model->loadToken();
    await(model->loadCurrentFolder());
    EXPECT_EQ(model->loadToken(), token) << "without a session nothing is loaded";
    EXPECT_EQ(listing(), "failure: containerUnavailable(X)");
}

// MARK: navigation

TEST_F(BrowserSession, WalksFoldersAndThePathBarLevels)
{
    writeFile(at("Documents/Inbox/Archive/old.txt"), "old");
    writeFile(at("Documents/notes.txt"), "notes");
    openSession();
    enter({"Documents", "Inbox", "Archive"});
    EXPECT_EQ(model->pathStack(), QStringList({"Documents", "Documents/Inbox", "Documents/Inbox/Archive"}));
    EXPECT_EQ(listing(), "loaded: old.txt");

    model->navigate(3); // one past the last level
    EXPECT_EQ(model->pathStack().size(), 3);
    const int token = model->loadToken();
    // Exactly one more load is expected: choosing the level already shown reads it again and
    // leaves the path alone.
    model->navigate(2); // the current level reloads
    settle();
    EXPECT_EQ(model->loadToken(), token + 1);
    // Level 0 is the first folder below the root and not the root itself, so one folder remains in
    // the path; the step up after it is what leads to the root.
    model->navigate(0);
    settle();
    EXPECT_EQ(model->pathStack(), QStringList({"Documents"}));
    EXPECT_EQ(listing(), "loaded: Inbox/, notes.txt");
    model->navigateUp();
    EXPECT_TRUE(model->pathStack().isEmpty());
    // No settling is needed here, because the root's fixed folders are listed at once without a
    // worker.
    EXPECT_EQ(listing(), "loaded: Documents/, Library/, tmp/");
    model->navigateUp();
    EXPECT_TRUE(model->pathStack().isEmpty());
}

TEST_F(BrowserSession, EntersOnlyRealFolders)
{
    writeFile(at("Documents/notes.txt"), "notes");
    makeLink("../Library", at("Documents/toLibrary"));
    openSession();
    enter({"Documents"});
    // A file, a link that leads to a folder and an item of another kind: each must leave the path
    // alone, since the kind of the item itself decides and a link is not followed.
    for (const SandboxItem& item :
         {*listed("notes.txt"), *listed("toLibrary"),
          SandboxItem{.name = "gone", .relativePath = "Documents/gone", .kind = SandboxItemKind::other}}) {
        model->openFolder(item);
        EXPECT_EQ(model->pathStack(), QStringList({"Documents"})) << item.name.toStdString();
    }
}

TEST_F(BrowserSession, GoingUpDropsAListingStillOnItsWay)
{
    writeFile(at("Documents/notes.txt"), "notes");
    openSession();
    model->openFolder(SandboxItem::rootItems().first()); // read on a worker thread
    model->navigateUp(); // before its answer is back
    EXPECT_EQ(listing(), "loaded: Documents/, Library/, tmp/");
    // The dropped read ends on its worker and its answer comes back through the event loop.
    ASSERT_TRUE(finishBackgroundWork());
    EXPECT_EQ(listing(), "loaded: Documents/, Library/, tmp/");
    EXPECT_TRUE(model->pathStack().isEmpty());
}

TEST_F(BrowserSession, RefreshAtTheRootNeedsNoSession)
{
    EXPECT_EQ(listing(), "idle");
    // The root needs no container path, so a refresh can show it before a session exists; entering
    // a folder then changes the path but has nothing to read.
    await(model->refresh());
    EXPECT_EQ(listing(), "loaded: Documents/, Library/, tmp/");
    model->openFolder(SandboxItem::rootItems().first());
    settle();
    EXPECT_EQ(model->pathStack(), QStringList({"Documents"}));
    EXPECT_EQ(listing(), "loaded: Documents/, Library/, tmp/") << "nothing is loaded without a session";
}

TEST_F(BrowserSession, HiddenEntriesShowOnlyWhenAsked)
{
    writeFile(at("tmp/.cache"), "x");
    openSession();
    const int token = model->loadToken();
    model->setShowHiddenFiles(true); // at the root: only the flag
    EXPECT_TRUE(model->showHiddenFiles());
    EXPECT_EQ(model->loadToken(), token);
    model->setShowHiddenFiles(false);
    enter({"tmp"});
    // The folder counts as empty although .cache is in it, because hidden entries are left out
    // before the listing is judged.
    EXPECT_EQ(listing(), "empty");
    model->setShowHiddenFiles(true);
    settle();
    EXPECT_EQ(listing(), "loaded: .cache");
}

TEST_F(BrowserSession, AReloadRefreshesTheSelectionOrDropsIt)
{
    writeFile(at("Documents/a.txt"), "a");
    writeFile(at("Documents/b.txt"), "b");
    openSession();
    enter({"Documents"});
    model->setSelectedItem(listed("a.txt"));
    writeFile(at("Documents/a.txt"), "longer");
    await(model->refresh());
    ASSERT_EQ(selected(), "Documents/a.txt");
    // The selected item is replaced by the one newly read: the size goes from 1 for "a" to 6 for
    // "longer". Keeping the old copy would show outdated details.
    EXPECT_EQ(model->selectedItem()->size, 6);

    QFile::remove(at("Documents/a.txt"));
    await(model->refresh());
    EXPECT_EQ(selected(), "-");

    model->setSelectedItem(listed("b.txt"));
    // Here the folder itself is gone, not just the selected file. The read fails, so it says
    // nothing about the selection, which is left as it was.
    ASSERT_TRUE(QDir(at("Documents")).removeRecursively());
    await(model->refresh());
    EXPECT_EQ(listing(), "failure: itemNotFound(Documents)");
    EXPECT_EQ(selected(), "Documents/b.txt") << "a failed reload keeps the selection";
}

TEST_F(BrowserSession, AFolderReplacedByALinkIsNotListed)
{
    openSession();
    enter({"Documents"});
    ASSERT_TRUE(QDir(at("Documents")).removeRecursively());
    // The link leads to Library in the same container, so its target is not outside; a link in
    // place of a folder on the path is refused all the same.
    makeLink("Library", at("Documents"));
    await(model->refresh());
    EXPECT_EQ(listing(), "failure: externalSymlinkBlocked(Documents)");
}

TEST_F(BrowserSession, ItemsResolveOnlyWhileASessionIsOpen)
{
    const SandboxItem documents = SandboxItem::rootItems().first();
    EXPECT_FALSE(model->resolvedURL(documents));
    openSession();
    EXPECT_EQ(model->resolvedURL(documents), at("Documents"));
    // An open session is not enough: a path at which nothing exists must resolve to nothing as
    // well.
    EXPECT_FALSE(model->resolvedURL(SandboxItem{.name = "x", .relativePath = "Documents/x"}));
}

} // namespace
