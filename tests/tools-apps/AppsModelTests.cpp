// The Apps tool's model: its records, the listing, the derived values and the operations, over
// the real shared selection and a scripted simctl.
#include "FakeAppsSimctl.h"

#include "tools/apps/AppsViewModel.h"

#include <gtest/gtest.h>

#include <QFileInfo>

using namespace quorvel;
using namespace quorvel::test;

namespace {

using E = SimulatorAppError;

// Only three fields are set; the rest keep their defaults. A record made this way need not appear
// in any listing, so tests can pass the model an app that simctl never reported.
SimulatorApp makeApp(QString id, std::optional<QString> name, SimulatorAppKind kind = SimulatorAppKind::user)
{
    SimulatorApp app;
    app.bundleIdentifier = std::move(id);
    app.displayName = std::move(name);
    app.kind = kind;
    return app;
}

// Order is kept, so comparing the result with an expected list checks the sorting as well as the
// contents.
QStringList identifiers(const QList<SimulatorApp>& apps)
{
    QStringList ids;
    for (const SimulatorApp& app : apps)
        ids << app.bundleIdentifier;
    return ids;
}

// A failure carries its message into the text, so one string comparison covers both state and
// error. Whatever is not failed, idle or loading comes out as "loaded".
QString describe(const AppsListState& state)
{
    if (const auto* failed = state.as<AppsListState::Failed>())
        return "failed: " + failed->error.message();
    if (state.is<AppsListState::Idle>())
        return "idle";
    return state.is<AppsListState::Loading>() ? "loading" : "loaded";
}

// MARK: records

TEST(AppsRecords, FilterRawValuesAndKinds)
{
    // Compared as a list, so the order all, user, system is part of the check, not only the
    // membership.
    EXPECT_EQ(
        SimulatorAppFilters::allCases(),
        (QList<SimulatorAppFilter>{SimulatorAppFilter::all, SimulatorAppFilter::user, SimulatorAppFilter::system}));
    for (const SimulatorAppFilter filter : SimulatorAppFilters::allCases())
        EXPECT_EQ(SimulatorAppFilters::fromRawValue(SimulatorAppFilters::rawValue(filter)), filter);
    // The raw value is capitalised and matched exactly on the way back: "User" is read, while
    // "user" and "All " with its trailing blank give nullopt.
    EXPECT_EQ(SimulatorAppFilters::rawValue(SimulatorAppFilter::user), "User");
    EXPECT_EQ(SimulatorAppFilters::fromRawValue("user"), std::nullopt);
    EXPECT_EQ(SimulatorAppFilters::fromRawValue("All "), std::nullopt);

    // An app of unknown kind passes only the "all" filter. The user and system filters together
    // can therefore show fewer apps than "all".
    const SimulatorApp odd = makeApp("com.example.odd", "Odd", SimulatorAppKind::unknown);
    EXPECT_TRUE(SimulatorAppFilters::keeps(SimulatorAppFilter::all, odd));
    EXPECT_FALSE(SimulatorAppFilters::keeps(SimulatorAppFilter::user, odd));
    EXPECT_FALSE(SimulatorAppFilters::keeps(SimulatorAppFilter::system, odd));
}

TEST(AppsRecords, OperationTitlesAndBundleNames)
{
    using K = SimulatorAppOperation::Kind;
    // The titles end in a non-ASCII ellipsis, which is why the comparison below decodes them with
    // fromUtf8.
    const struct {
        K kind;
        const char* title;
    } titles[] = {{K::launching, "Launching Notes…"},
                  {K::terminating, "Terminating Notes…"},
                  {K::installing, "Installing Notes…"},
                  {K::uninstalling, "Uninstalling Notes…"},
                  {K::resolvingContainer, "Locating Notes…"}};
    for (const auto& row : titles)
        EXPECT_EQ(SimulatorAppOperation({row.kind, "Notes"}).title(), QString::fromUtf8(row.title));

    // The name is the last path component, percent-decoded, with one .app suffix removed in any
    // letter case. "My.Demo.APP" keeps its inner dot and becomes "My.Demo"; a trailing slash
    // changes nothing, and a name without the suffix stays whole.
    const struct {
        const char* url;
        const char* name;
    } names[] = {{"file:///builds/Demo.app", "Demo"},
                 {"file:///builds/Demo.app/", "Demo"},
                 {"file:///builds/My.Demo.APP", "My.Demo"},
                 {"file:///builds/Demo", "Demo"},
                 {"file:///builds/My%20App.app", "My App"}};
    for (const auto& row : names)
        EXPECT_EQ(AppsViewModel::bundleName(QUrl(row.url)), row.name) << row.url;
}

TEST(AppsRecords, ListingNoteCountsWithTheirPlurals)
{
    // Two zeros give nullopt rather than an empty string, so there is no note at all. Each part
    // picks its own plural, a part with a zero count is left out, and the unreadable part comes
    // first: 2 and 1 give "2 unreadable entries skipped; 1 duplicate bundle ID ignored".
    const struct {
        int unreadable;
        int duplicates;
        std::optional<QString> note;
    } rows[] = {{0, 0, std::nullopt},
                {1, 0, "1 unreadable entry skipped"},
                {2, 0, "2 unreadable entries skipped"},
                {0, 1, "1 duplicate bundle ID ignored"},
                {0, 12, "12 duplicate bundle IDs ignored"},
                {2, 1, "2 unreadable entries skipped; 1 duplicate bundle ID ignored"},
                {1, 3, "1 unreadable entry skipped; 3 duplicate bundle IDs ignored"}};
    for (const auto& row : rows)
        EXPECT_EQ(AppsViewModel::listingNote(row.unreadable, row.duplicates), row.note)
            << row.unreadable << " " << row.duplicates;
}

TEST(AppsRecords, OrderPutsUserAppsFirstThenNamesAsTheFileManagerDoes)
{
    using K = SimulatorAppKind;
    // The rows are built so that a weaker rule would give the wrong answer. "Alpha" would beat
    // "Zulu" by name, but the user app still goes first. Plain text order would put "Build 10"
    // before "Build 2", and "Cherry" before "banana". With equal names the identifiers decide by
    // character code, so "com.B" precedes "com.a" because B is 66 and a is 97.
    const struct {
        const char* name;
        SimulatorApp a, b;
        bool aFirst;
    } rows[] = {
        {"user before system", makeApp("z.sys", "Alpha", K::system), makeApp("a.user", "Zulu"), false},
        {"system and unknown alike", makeApp("b.sys", "Beta", K::system), makeApp("a.odd", "Alpha", K::unknown), false},
        {"numbers by value", makeApp("x.2", "Build 2"), makeApp("x.10", "Build 10"), true},
        {"case ignored", makeApp("x.b", "banana"), makeApp("x.a", "Cherry"), true},
        {"same name: bundle identifier", makeApp("com.b", "Same"), makeApp("com.a", "Same"), false},
        {"same name, case-sensitive identifiers", makeApp("com.B", "Same"), makeApp("com.a", "Same"), true},
        {"empty display name sorts by identifier", makeApp("com.aaa", ""), makeApp("x", "Dee"), true},
        {"equal apps", makeApp("com.a", "Same"), makeApp("com.a", "Same"), false},
    };
    // Equal apps must answer false: a comparison handed to a standard sort has to be a strict
    // ordering, and one that says true for equal items makes the sort's behaviour undefined.
    for (const auto& row : rows)
        EXPECT_EQ(AppsViewModel::appSortsBefore(row.a, row.b), row.aFirst) << row.name;
}

// MARK: visible apps

struct VisibleCase {
    // Serves both as the text GoogleTest prints for a failing row and as the source of the test's
    // name, so it has to stay unique within the suite even after punctuation becomes underscores.
    const char* name;
    SimulatorAppFilter filter;
    QString search;
    QStringList visible;
};

// GoogleTest finds this overload through the argument's namespace. Without it a failing row would
// be printed as raw bytes.
void PrintTo(const VisibleCase& row, std::ostream* out)
{
    *out << row.name;
}

class VisibleApps : public ::testing::TestWithParam<VisibleCase> { };

TEST_P(VisibleApps, FilterSearchAndOrder)
{
    AppsFixture fixture;
    // Each app is here for one edge: an accent in the name, numbers that must sort by value, an
    // empty name, and a type of "Hidden" that is neither user nor system. Entries without a third
    // value count as user apps, as the "user" case below shows.
    fixture.simctl.apps[phoneUDID] = {
        {"com.apple.Preferences", "Settings", "System"},
        {"com.example.cafe", QString::fromUtf8("Café Finder")},
        {"com.example.notes2", "Notes 2"},
        {"com.example.notes10", "Notes 10"},
        {"com.example.plain", ""},
        {"com.example.hidden", "Hidden Tool", "Hidden"},
    };
    // The filter and the search are set after the list is loaded, so visibleApps has to work them
    // out from rows already held; no second refresh is made.
    fixture.choose(phoneUDID);
    fixture.model->setFilter(GetParam().filter);
    fixture.model->setSearchText(GetParam().search);
    EXPECT_EQ(identifiers(fixture.model->visibleApps()), GetParam().visible);
}

// In the "all" case the unnamed app sorts by its identifier: "com.example.plain" falls between
// "Café Finder" and "Notes 2". The hidden app comes after every user app and is ordered by name
// with the system one, "Hidden Tool" before "Settings".
INSTANTIATE_TEST_SUITE_P(
    Apps, VisibleApps,
    ::testing::Values(
        VisibleCase{"all",
                    SimulatorAppFilter::all,
                    "",
                    {"com.example.cafe", "com.example.plain", "com.example.notes2", "com.example.notes10",
                     "com.example.hidden", "com.apple.Preferences"}},
        VisibleCase{"user",
                    SimulatorAppFilter::user,
                    "",
                    {"com.example.cafe", "com.example.plain", "com.example.notes2", "com.example.notes10"}},
        VisibleCase{"system", SimulatorAppFilter::system, "", {"com.apple.Preferences"}},
        VisibleCase{"blanks around a word",
                    SimulatorAppFilter::all,
                    "  notes \n",
                    {"com.example.notes2", "com.example.notes10"}},
        VisibleCase{"case and accents", SimulatorAppFilter::all, "CAFE", {"com.example.cafe"}},
        VisibleCase{"accent typed", SimulatorAppFilter::all, QString::fromUtf8("café"), {"com.example.cafe"}},
        VisibleCase{"bundle identifier", SimulatorAppFilter::all, "apple", {"com.apple.Preferences"}},
        VisibleCase{"empty name searched by identifier", SimulatorAppFilter::all, "plain", {"com.example.plain"}},
        VisibleCase{"search within a filter", SimulatorAppFilter::system, "notes", {}},
        VisibleCase{"nothing matches", SimulatorAppFilter::all, "zzz", {}}),
    [](const ::testing::TestParamInfo<VisibleCase>& info) {
        // GoogleTest accepts only letters, digits and underscores in a parameter's name, so
        // "blanks around a word" becomes "blanks_around_a_word".
        std::string name = info.param.name;
        // The cast matters because isalnum is undefined for negative values, which a plain char
        // can hold.
        for (char& c : name)
            if (!std::isalnum(static_cast<unsigned char>(c)))
                c = '_';
        return name;
    });

// MARK: the listing

TEST(AppsListing, OnlyTheLatestListingForTheStillSelectedSimulatorIsApplied)
{
    // Two simulators with different apps make it visible whose answer reached the list.
    AppsFixture fixture;
    fixture.simctl.apps[phoneUDID] = {{"com.example.one", "One"}};
    fixture.simctl.apps[tabletUDID] = {{"com.example.tablet", "Tablet"}};
    fixture.choose(phoneUDID);
    ASSERT_EQ(fixture.listedIdentifiers(), QStringList{"com.example.one"});

    // Two refreshes in a row: the first one answering last changes nothing.
    fixture.simctl.deferred << "listapps";
    // With "listapps" deferred, each run waits until the test completes it, so the two answers can
    // be given in either order.
    auto first = fixture.model->refresh();
    auto second = fixture.model->refresh();
    EXPECT_EQ(describe(fixture.model->listState()), "loading");
    EXPECT_EQ(fixture.listedIdentifiers(), QStringList{"com.example.one"}) << "rows stay during a reload";
    // Both refreshes have started their own run; the second neither waits for the first nor shares
    // its result. This is an ASSERT because the next lines index into the list.
    ASSERT_EQ(fixture.simctl.pending.size(), 2u);
    const auto firstChild = fixture.simctl.pending[0];
    const auto secondChild = fixture.simctl.pending[1];
    // The newer run is answered first and supplies "New". The older run then answers with "Old",
    // which would win if the model simply applied whatever arrived last.
    secondChild->complete(exitWith(0, FakeAppsSimctl::listing({{"com.example.new", "New"}})));
    firstChild->complete(exitWith(0, FakeAppsSimctl::listing({{"com.example.old", "Old"}})));
    await(std::move(second));
    await(std::move(first));
    EXPECT_EQ(fixture.listedIdentifiers(), QStringList{"com.example.new"});
    // One refresh came from choosing the phone and two were made here. The one whose answer was
    // dropped counts too.
    EXPECT_EQ(fixture.model->refreshGeneration(), 3);

    // A listing for the phone that answers after the tablet was chosen is dropped.
    auto stale = fixture.model->refresh();
    // Clearing affects later runs only. The listing already pending still waits for completeNext,
    // while the tablet's refresh further down finishes by itself.
    fixture.simctl.deferred.clear();
    fixture.selection->selectSimulator(tabletUDID);
    fixture.simctl.completeNext("listapps");
    await(std::move(stale));
    // Choosing another simulator does not touch the list. It still belongs to the phone until
    // syncWithSelection resets it to idle, and the tablet's rows arrive only with the refresh
    // after that.
    EXPECT_EQ(fixture.model->listedUDID(), phoneUDID);
    EXPECT_EQ(fixture.listedIdentifiers(), QStringList{"com.example.new"});
    fixture.model->syncWithSelection();
    EXPECT_EQ(describe(fixture.model->listState()), "idle");
    await(fixture.model->refresh());
    EXPECT_EQ(fixture.listedIdentifiers(), QStringList{"com.example.tablet"});
    EXPECT_EQ(fixture.model->listedUDID(), tabletUDID);
}

TEST(AppsListing, FailuresEmptyTheListAndTargetErrorsComeFirst)
{
    AppsFixture fixture;
    fixture.simctl.apps[phoneUDID] = {{"com.example.one", "One"}};
    // Nothing has been selected yet, so the refresh ends in a failed state carrying the target's
    // own message rather than one from simctl.
    await(fixture.model->refresh());
    EXPECT_EQ(describe(fixture.model->listState()), "failed: Choose a booted simulator.");

    fixture.choose(phoneUDID);
    fixture.model->setSelectedBundleIdentifier("com.example.one");
    // Three entries are read. The first is kept, "bad" is a number instead of a dictionary and
    // counts as unreadable, and "x" repeats com.example.a. Duplicates are judged by
    // CFBundleIdentifier and not by the entry's key, hence one of each in the note.
    fixture.simctl.answers["listapps"].push_back(
        exitWith(0,
                 "{\n\"com.example.a\" = { CFBundleIdentifier = \"com.example.a\"; };\n"
                 "\"bad\" = 3;\n\"x\" = { CFBundleIdentifier = \"com.example.a\"; };\n}\n"));
    await(fixture.model->refresh());
    EXPECT_EQ(fixture.model->listingNote(), "1 unreadable entry skipped; 1 duplicate bundle ID ignored");
    EXPECT_EQ(fixture.model->selectedBundleIdentifier(), std::nullopt) << "its app is no longer listed";
    EXPECT_EQ(fixture.model->selectedApp(), std::nullopt);

    // The previous listing left an app, a UDID and a note behind. A failure has to clear all
    // three, or old rows would sit beside the error.
    fixture.simctl.answers["listapps"].push_back(exitWith(1, {}, "boom"));
    await(fixture.model->refresh());
    EXPECT_EQ(describe(fixture.model->listState()), "failed: simctl failed (exit 1): boom");
    EXPECT_TRUE(fixture.model->apps().isEmpty());
    EXPECT_EQ(fixture.model->listedUDID(), std::nullopt);
    EXPECT_EQ(fixture.model->listingNote(), std::nullopt);

    // The refresh follows directly, without syncWithSelection, so it has to check the current
    // selection itself.
    fixture.selection->selectSimulator(offUDID);
    await(fixture.model->refresh());
    EXPECT_EQ(describe(fixture.model->listState()), "failed: The selected simulator is not booted.");
}

TEST(AppsListing, ACancelledListingEndsLoadingWithoutAnError)
{
    AppsFixture fixture;
    fixture.simctl.apps[phoneUDID] = {{"com.example.one", "One"}};
    // Selecting and syncing without a refresh leaves the phone unlisted. With choose() there would
    // already be a list, and the cancelled run would fall back to loaded instead of idle.
    fixture.selection->selectSimulator(phoneUDID);
    fixture.model->syncWithSelection();
    fixture.simctl.deferred << "listapps";

    // The first listing of a simulator goes back to idle.
    std::stop_source first;
    auto loading = fixture.model->refresh(first.get_token());
    // The deferred run is never completed in this test; the stop request alone has to end the
    // wait.
    first.request_stop();
    await(std::move(loading));
    EXPECT_EQ(describe(fixture.model->listState()), "idle");

    // The full listing in between must finish at once, so the deferral is lifted for it and put
    // back for the reload.
    fixture.simctl.deferred.clear();
    await(fixture.model->refresh());
    fixture.simctl.deferred << "listapps";
    // A reload of a listed simulator goes back to loaded, rows kept.
    std::stop_source reload;
    auto reloading = fixture.model->refresh(reload.get_token());
    EXPECT_EQ(describe(fixture.model->listState()), "loading");
    reload.request_stop();
    await(std::move(reloading));
    EXPECT_EQ(describe(fixture.model->listState()), "loaded");
    EXPECT_EQ(fixture.listedIdentifiers(), QStringList{"com.example.one"});
}

TEST(AppsListing, SyncFollowsTheSharedSelection)
{
    AppsFixture fixture;
    fixture.simctl.apps[phoneUDID] = {{"com.example.one", "One"}};
    fixture.choose(phoneUDID);
    fixture.model->setSelectedBundleIdentifier("com.example.one");
    // A copy of the row, so it stays usable after the list is emptied further down.
    const SimulatorApp one = *fixture.app("com.example.one");
    // The question remembers the simulator it was asked for, along with the app.
    fixture.model->setPendingUninstall(PendingAppUninstall{one, phoneUDID, "iPhone 15"});

    fixture.model->syncWithSelection(); // the same simulator: nothing changes
    EXPECT_TRUE(fixture.model->pendingUninstall().has_value());
    EXPECT_EQ(fixture.model->selectedBundleIdentifier(), "com.example.one");

    fixture.selection->selectSimulator(tabletUDID);
    // selectedApp compares the listed simulator with the selected one, so it returns nothing even
    // before the sync has cleared the rows.
    EXPECT_EQ(fixture.model->selectedApp(), std::nullopt) << "the list belongs to another simulator";
    fixture.model->syncWithSelection();
    // An open uninstall question belongs to the simulator it was asked on, so the sync drops it
    // together with the rows and the selected row.
    EXPECT_EQ(fixture.model->pendingUninstall(), std::nullopt);
    EXPECT_TRUE(fixture.model->apps().isEmpty());
    EXPECT_EQ(fixture.model->selectedBundleIdentifier(), std::nullopt);
    EXPECT_EQ(describe(fixture.model->listState()), "idle");

    // With nothing chosen, the only booted simulator is taken.
    fixture.simctl.devices.removeAt(1);
    // The selection works from the devices it last read, so the removal has no effect until they
    // are refreshed.
    fixture.refreshDevices();
    fixture.selection->selectSimulator(std::nullopt);
    fixture.model->syncWithSelection();
    // The choice is written to the shared selection, not kept in the model alone, so its other
    // users see it too.
    EXPECT_EQ(fixture.selection->selectedSimulatorUDID(), phoneUDID);
}

TEST(AppsListing, TargetFollowsTheBootedDevices)
{
    AppsFixture fixture;
    // The fixture has booted simulators, yet none is picked here: that happens in
    // syncWithSelection, which this test never calls.
    EXPECT_EQ(fixture.model->targetError(), E(E::NoSimulatorSelected{}));
    fixture.selection->selectSimulator(offUDID);
    EXPECT_EQ(fixture.model->targetError(), E(E::SimulatorNotBooted{}));
    EXPECT_FALSE(fixture.model->canStartOperation());
    // The target is worked out from the selection on each call, so the error goes away without a
    // sync or a refresh.
    fixture.selection->selectSimulator(phoneUDID);
    ASSERT_TRUE(fixture.model->targetDevice().has_value());
    EXPECT_EQ(fixture.model->targetDevice()->name, "iPhone 15");
    EXPECT_TRUE(fixture.model->canStartOperation());
    // The same simulator stays selected while its state changes. Once the devices are read again
    // the target turns into an error, so a target that was valid earlier must not be cached.
    fixture.simctl.devices[0].state = "Shutdown";
    fixture.refreshDevices();
    EXPECT_EQ(fixture.model->targetError(), E(E::SimulatorNotBooted{}));
}

// MARK: operations

TEST(AppsOperations, LaunchAndTerminateReportTheirOutcome)
{
    AppsFixture fixture;
    fixture.simctl.apps[phoneUDID] = {{"com.example.notes", "Notes"}};
    fixture.choose(phoneUDID);
    const SimulatorApp notes = *fixture.app("com.example.notes");

    await(fixture.model->launch(notes));
    EXPECT_EQ(fixture.outcome(), "success: Launched Notes (pid 4242)");
    // This output holds no process number, so the message leaves out the "(pid …)" part instead of
    // failing.
    fixture.simctl.answers["launch"].push_back(exitWith(0, "ok\n"));
    await(fixture.model->launch(notes));
    EXPECT_EQ(fixture.outcome(), "success: Launched Notes");

    await(fixture.model->terminate(notes));
    EXPECT_EQ(fixture.outcome(), "success: Terminated Notes");
    // Exit 3 from terminate is taken as "not running" and reported as information, because the app
    // is already in the state the user asked for.
    fixture.simctl.answers["terminate"].push_back(exitWith(3));
    await(fixture.model->terminate(notes));
    EXPECT_EQ(fixture.outcome(), "info: Notes isn't running.");
    EXPECT_EQ(fixture.model->outcomeSimulatorUDID(), phoneUDID);
    EXPECT_EQ(fixture.model->activity(), std::nullopt);

    // A failed launch lists again, since the app may be gone; other failures do not.
    const int listings = fixture.simctl.count("listapps");
    fixture.simctl.answers["launch"].push_back(exitWith(1, {}, "odd"));
    await(fixture.model->launch(notes));
    EXPECT_EQ(fixture.outcome(), "failure: simctl failed (exit 1): odd");
    EXPECT_EQ(fixture.simctl.count("listapps"), listings);
    fixture.simctl.answers["launch"].push_back(exitWith(4));
    await(fixture.model->launch(notes));
    EXPECT_EQ(fixture.outcome(),
              "failure: Couldn't launch com.example.notes. It may not be installed or may not be launchable.");
    EXPECT_EQ(fixture.simctl.count("listapps"), listings + 1);
}

TEST(AppsOperations, OneOperationAtATimeAndNoneWithoutATarget)
{
    AppsFixture fixture;
    const SimulatorApp notes = makeApp("com.example.notes", "Notes");
    // Counts the signals rather than looking at the final activity, which would also be empty if
    // one had been set and cleared again. A refused operation must stop before it sets any.
    int activityChanges = 0;
    QObject::connect(fixture.model.get(), &AppsViewModel::activityChanged, [&] { ++activityChanges; });
    await(fixture.model->launch(notes));
    EXPECT_EQ(fixture.model->outcome(), SimulatorAppOutcome{SimulatorAppOutcome::Failure{E::NoSimulatorSelected{}}});
    // With no simulator selected there is none to tie the outcome to.
    EXPECT_EQ(fixture.model->outcomeSimulatorUDID(), std::nullopt);
    EXPECT_EQ(activityChanges, 0) << "no activity flashes";

    fixture.simctl.apps[phoneUDID] = {{"com.example.notes", "Notes"}};
    fixture.choose(phoneUDID);
    fixture.simctl.deferred << "terminate";
    // The operation runs up to its first wait before it returns, so the activity can be checked
    // without awaiting it.
    auto terminating = fixture.model->terminate(notes);
    ASSERT_TRUE(fixture.model->activity().has_value());
    EXPECT_EQ(fixture.model->activity()->operation.title() + " on " + fixture.model->activity()->simulatorName,
              QString::fromUtf8("Terminating Notes… on iPhone 15"));
    EXPECT_FALSE(fixture.model->canStartOperation());
    fixture.model->copyBundleIdentifier(notes); // runs even while another operation shows
    EXPECT_EQ(fixture.outcome(), "success: Copied com.example.notes");
    // The await ends although nothing answers it: a launch during another operation returns early,
    // before simctl and before the outcome is touched.
    await(fixture.model->launch(notes));
    EXPECT_EQ(fixture.simctl.count("launch"), 0);
    EXPECT_EQ(fixture.outcome(), "success: Copied com.example.notes") << "the ignored launch changed nothing";
    fixture.simctl.completeNext("terminate");
    await(std::move(terminating));
    // The terminate still reports when it ends and replaces the message from the copy.
    EXPECT_EQ(fixture.outcome(), "success: Terminated Notes");
}

TEST(AppsOperations, InstallSelectsTheNewAppAndHonoursTheGate)
{
    AppsFixture fixture;
    fixture.simctl.apps[phoneUDID] = {{"com.example.notes", "Notes"}};
    fixture.choose(phoneUDID);
    const QString bundle = fixture.folder.filePath("builds/Demo.app");
    writeFile(bundle + "/Info.plist",
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
              "<key>CFBundleIdentifier</key><string>com.example.demo</string></dict></plist>\n");
    // Tells the scripted simctl which identifier an install of this path adds, so the listing made
    // after the install contains it.
    fixture.simctl.installedIdentifiers[bundle] = "com.example.demo";

    fixture.simctl.deferred << "install";
    auto installing = fixture.model->install(QUrl::fromLocalFile(bundle));
    EXPECT_EQ(fixture.model->activity()->operation.title(), QString::fromUtf8("Installing Demo…"));
    // The hold is taken per simulator under the name "apps" before simctl has answered, which
    // keeps other holders out for the whole run.
    EXPECT_EQ(fixture.gate.holders().value(phoneUDID), "apps");
    fixture.simctl.completeNext("install");
    await(std::move(installing));
    EXPECT_EQ(fixture.outcome(), "success: Installed Demo on iPhone 15");
    EXPECT_EQ(fixture.appsChangedCalls, 1);
    // The new row can only be selected once the reload has listed it; selectedApp having a value
    // shows that both happened, in that order.
    EXPECT_EQ(fixture.model->selectedBundleIdentifier(), "com.example.demo");
    EXPECT_TRUE(fixture.model->selectedApp().has_value());
    EXPECT_FALSE(fixture.gate.isHeld(phoneUDID));

    // Another tool holds the simulator: the install is refused at once and its hold stays.
    ASSERT_TRUE(fixture.gate.acquire(phoneUDID, "app-data"));
    // "install" is still deferred, so an attempt that reached simctl would be left pending here.
    // The refusal has to come before that.
    await(fixture.model->install(QUrl::fromLocalFile(bundle)));
    EXPECT_EQ(fixture.outcome(), "info: " + AppsViewModel::busyMessage());
    // A refused install must not release a hold it never got, or it would free the simulator under
    // the other tool.
    EXPECT_EQ(fixture.gate.holders().value(phoneUDID), "app-data");
    EXPECT_EQ(fixture.model->activity(), std::nullopt);
    EXPECT_EQ(fixture.model->heldMutationUDID(), std::nullopt);
    fixture.gate.release(phoneUDID, "app-data");

    // Not a .app: refused by the service, no reload, no callback.
    const int listings = fixture.simctl.count("listapps");
    // This folder exists, since Demo.app lies inside it, so the refusal is about the missing .app
    // ending and not about a missing path.
    await(fixture.model->install(QUrl::fromLocalFile(fixture.folder.filePath("builds"))));
    EXPECT_EQ(fixture.outcome(), "failure: Choose a built .app bundle (a folder ending in .app).");
    EXPECT_EQ(fixture.simctl.count("listapps"), listings);
    EXPECT_EQ(fixture.appsChangedCalls, 1);
    EXPECT_FALSE(fixture.gate.isHeld(phoneUDID));
}

TEST(AppsOperations, ACancelledInstallChecksWhatWasInstalled)
{
    AppsFixture fixture;
    fixture.choose(phoneUDID);
    const QString bundle = fixture.folder.filePath("Demo.app");
    writeFile(bundle + "/Info.plist",
              "<plist version=\"1.0\"><dict><key>CFBundleIdentifier</key><string>com.example.demo</string>"
              "</dict></plist>");
    fixture.simctl.deferred << "install";
    std::stop_source stop;
    auto installing = fixture.model->install(QUrl::fromLocalFile(bundle), stop.get_token());
    // Counted after the install began, so the one extra listing can only come from the handling of
    // the cancellation.
    const int listings = fixture.simctl.count("listapps");
    // A cancelled install may already have reached the simulator. The model therefore cannot
    // assume nothing changed: it calls the apps-changed callback and lists again, even though the
    // token is already stopped.
    stop.request_stop();
    await(std::move(installing));
    EXPECT_EQ(fixture.outcome(), "info: " + AppsViewModel::cancelledInstallMessage());
    EXPECT_EQ(fixture.appsChangedCalls, 1);
    EXPECT_EQ(fixture.simctl.count("listapps"), listings + 1);
    EXPECT_EQ(describe(fixture.model->listState()), "loaded");
    EXPECT_FALSE(fixture.gate.isHeld(phoneUDID));
}

TEST(AppsOperations, UninstallChecksTheTargetAndReloads)
{
    AppsFixture fixture;
    fixture.simctl.apps[phoneUDID] = {{"com.example.notes", "Notes"}, {"com.example.shop", "Shop"}};
    fixture.choose(phoneUDID);
    // Both records are copies, so they outlive the reloads that replace the rows.
    const SimulatorApp notes = *fixture.app("com.example.notes");
    const SimulatorApp shop = *fixture.app("com.example.shop");

    // Asked on the phone, confirmed after the tablet was chosen.
    fixture.selection->selectSimulator(tabletUDID);
    await(fixture.model->confirmUninstall(PendingAppUninstall{notes, phoneUDID, "iPhone 15"}));
    EXPECT_EQ(fixture.outcome(), "failure: The selected simulator changed. Try again.");
    // The refusal is filed under the simulator now selected, the tablet. Filed under the phone, it
    // would not be shown.
    EXPECT_EQ(fixture.model->outcomeSimulatorUDID(), tabletUDID);
    EXPECT_EQ(fixture.simctl.count("uninstall"), 0);

    fixture.choose(phoneUDID);
    fixture.simctl.deferred << "uninstall";
    auto uninstalling = fixture.model->confirmUninstall(PendingAppUninstall{notes, phoneUDID, "iPhone 15"});
    EXPECT_EQ(fixture.gate.holders().value(phoneUDID), "apps");
    fixture.simctl.completeNext("uninstall");
    await(std::move(uninstalling));
    EXPECT_EQ(fixture.outcome(), "success: Uninstalled Notes");
    EXPECT_EQ(fixture.appsChangedCalls, 1);
    // The rows come from a reload after the removal, not from deleting a row locally.
    EXPECT_EQ(fixture.listedIdentifiers(), QStringList{"com.example.shop"});
    fixture.simctl.deferred.clear();

    // The simulator still reports the app: a failure, and a reload to show what is there.
    const int listings = fixture.simctl.count("listapps");
    // The scripted exit 0 stands in for the removal, so Shop stays installed. Exit 0 alone is not
    // enough for success: the model reports a failure when the app is still there.
    fixture.simctl.answers["uninstall"].push_back(exitWith(0));
    await(fixture.model->confirmUninstall(PendingAppUninstall{shop, phoneUDID, "iPhone 15"}));
    EXPECT_EQ(fixture.outcome(), "failure: The simulator did not remove com.example.shop.");
    EXPECT_EQ(fixture.simctl.count("listapps"), listings + 1);
    // Still one call, from Notes; a removal that did not happen is not announced.
    EXPECT_EQ(fixture.appsChangedCalls, 1);
    EXPECT_FALSE(fixture.gate.isHeld(phoneUDID));

    // A system app is refused without running anything.
    const SimulatorApp settings = makeApp("com.apple.Preferences", "Settings", SimulatorAppKind::system);
    const int uninstalls = fixture.simctl.count("uninstall");
    // The app's kind decides here, as the record was made by hand and is not among the phone's
    // listed apps.
    await(fixture.model->confirmUninstall(PendingAppUninstall{settings, phoneUDID, "iPhone 15"}));
    EXPECT_EQ(fixture.outcome(), "failure: com.apple.Preferences is a system app and can't be uninstalled.");
    EXPECT_EQ(fixture.simctl.count("uninstall"), uninstalls);
}

TEST(AppsOperations, ContainerOperations)
{
    AppsFixture fixture;
    fixture.simctl.apps[phoneUDID] = {{"com.example.notes", "Notes"}};
    fixture.choose(phoneUDID);
    const SimulatorApp notes = *fixture.app("com.example.notes");

    // The flag picks the container: true is the data container, false the app bundle.
    await(fixture.model->revealContainer(notes, true));
    ASSERT_EQ(fixture.revealed.size(), 1);
    EXPECT_TRUE(fixture.revealed[0].endsWith("/com.example.notes/data")) << fixture.revealed[0].toStdString();
    // A successful reveal leaves no message, since the opened folder is the result itself.
    EXPECT_EQ(fixture.outcome(), "none");

    await(fixture.model->copyContainerPath(notes, false));
    EXPECT_EQ(fixture.outcome(), "success: Copied app bundle path");
    EXPECT_TRUE(fixture.copied.last().endsWith("/com.example.notes/app"));
    // Both copy operations go through the same clipboard hook, and its failure is reported as
    // information in each case.
    fixture.clipboardWorks = false;
    await(fixture.model->copyContainerPath(notes, true));
    EXPECT_EQ(fixture.outcome(), "info: Couldn't copy to the clipboard.");
    fixture.model->copyBundleIdentifier(notes);
    EXPECT_EQ(fixture.outcome(), "info: Couldn't copy to the clipboard.");
    fixture.clipboardWorks = true;

    // The container is not there: a note, not a failure.
    fixture.simctl.answers["get_app_container"].push_back(exitWith(0, "/no/such/folder\n"));
    // simctl succeeds but the path it prints does not exist on disk, so the model has to check the
    // folder as well as the exit code.
    await(fixture.model->revealContainer(notes, false));
    EXPECT_EQ(fixture.outcome(), "info: Notes has no app bundle.");
    fixture.simctl.answers["get_app_container"].push_back(exitWith(0, "/no/such/folder\n"));
    await(fixture.model->openInSandboxBrowser(notes));
    EXPECT_EQ(fixture.outcome(), "info: Notes has no data container.");
    // Exit 2 is different from a missing folder: the app itself is not installed, which counts as
    // a failure.
    fixture.simctl.answers["get_app_container"].push_back(exitWith(2));
    await(fixture.model->copyContainerPath(notes, true));
    EXPECT_EQ(fixture.outcome(), "failure: com.example.notes is not installed on this simulator.");

    // No scripted answer is left, so the lookup succeeds, and starting it also clears the failure
    // shown before.
    await(fixture.model->openInSandboxBrowser(notes));
    EXPECT_EQ(fixture.openedInSandbox, QStringList{"com.example.notes"});
    EXPECT_EQ(fixture.outcome(), "none");

    // The user switches simulators while the container is looked up.
    fixture.simctl.deferred << "get_app_container";
    auto opening = fixture.model->openInSandboxBrowser(notes);
    // The target is compared again after the lookup. Without that check the phone's container
    // would open while the tablet is selected.
    fixture.selection->selectSimulator(tabletUDID);
    fixture.simctl.completeNext("get_app_container");
    await(std::move(opening));
    EXPECT_EQ(fixture.outcome(), "failure: The selected simulator changed. Try again.");
    EXPECT_EQ(fixture.openedInSandbox.size(), 1);

    // Cancelled: no outcome at all.
    fixture.choose(phoneUDID);
    std::stop_source stop;
    // "get_app_container" is still deferred, so the lookup is certain to be waiting when the stop
    // is requested.
    auto revealing = fixture.model->revealContainer(notes, true, stop.get_token());
    stop.request_stop();
    await(std::move(revealing));
    // The earlier "selected simulator changed" failure is gone as well: starting an operation
    // clears the old outcome, and the cancellation puts nothing in its place.
    EXPECT_EQ(fixture.model->outcome(), std::nullopt);
    EXPECT_EQ(fixture.model->outcomeSimulatorUDID(), std::nullopt);
    EXPECT_EQ(fixture.revealed.size(), 1);
}

TEST(AppsOperations, AnOutcomeShowsOnlyForItsSimulator)
{
    AppsFixture fixture;
    fixture.simctl.apps[phoneUDID] = {{"com.example.notes", "Notes"}};
    fixture.choose(phoneUDID);
    await(fixture.model->launch(*fixture.app("com.example.notes")));
    EXPECT_EQ(fixture.outcome(), "success: Launched Notes (pid 4242)");
    fixture.selection->selectSimulator(tabletUDID);
    // The fixture reads what would be shown for the selected simulator, while the model's own
    // outcome() still holds the value. Hiding it instead of clearing it is what lets it return
    // when the phone is selected again.
    EXPECT_EQ(fixture.outcome(), "none");
    EXPECT_TRUE(fixture.model->outcome().has_value());
    fixture.selection->selectSimulator(phoneUDID);
    EXPECT_EQ(fixture.outcome(), "success: Launched Notes (pid 4242)");
}

TEST(AppsOperations, AModelGoneMidOperationLeavesTheGateFree)
{
    AppsFixture fixture;
    fixture.choose(phoneUDID);
    const QString bundle = fixture.folder.filePath("Demo.app");
    writeFile(bundle + "/Info.plist",
              "<plist version=\"1.0\"><dict><key>CFBundleIdentifier</key><string>com.example.demo</string>"
              "</dict></plist>");
    fixture.simctl.deferred << "install";
    auto installing = fixture.model->install(QUrl::fromLocalFile(bundle));
    ASSERT_TRUE(fixture.gate.isHeld(phoneUDID));
    // The install is suspended at this point. The hold has to end with the model, or the simulator
    // would stay blocked for every other tool with nobody left to release it.
    fixture.model.reset();
    EXPECT_FALSE(fixture.gate.isHeld(phoneUDID));
    // simctl answers after the model is gone. The resumed operation must finish without touching
    // the model's members, and the await below must still return.
    fixture.simctl.completeNext("install");
    await(std::move(installing));
}

} // namespace
