// The UserDefaults editor's model over the real shared selection, a scripted simctl and a scripted
// `defaults`: following the target, stale reads, ordering, and the change frame with its gate,
// read-backs and outcomes.
#include "UserDefaultsTestSupport.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTimeZone>

#include <limits>

namespace quorvel::test {
namespace {

using E = UserDefaultsError;
using O = UserDefaultsOutcome;
using LS = UserDefaultsLoadState;
using V = StructuredValue;

// Wraps an error as the outcome the model returns and stores, so one expected value serves for
// both checks.
O failure(E error)
{
    return O::Failure{std::move(error)};
}

// MARK: target and loading

TEST(UserDefaultsModelTest, withoutABootedSimulatorAndAnAppThereIsNoTargetAndLoadEmptiesTheModel)
{
    UserDefaultsModelFixture f;
    f.defaultsTool.domain() = sampleDomain();
    f.launchLoaded();
    ASSERT_EQ(f.model->entries().size(), 6u);
    // A marker that loading without a target has to leave in place. Switching to another app
    // clears the outcome instead, as a later test shows.
    f.model->setOutcome(O::Info{"kept"});
    const int generation = f.model->loadGeneration();

    f.selection->selectApp(std::nullopt);
    EXPECT_EQ(f.model->currentTarget(), std::nullopt);
    // Without a target there is nothing to read, so this load resets the model and starts no
    // child. The export count at the end of the test depends on that.
    await(f.model->load());
    EXPECT_EQ(f.model->loadedTarget(), std::nullopt);
    EXPECT_TRUE(f.model->entries().empty());
    EXPECT_TRUE(f.model->loadState().is<LS::Idle>());
    EXPECT_EQ(f.model->loadGeneration(), generation + 1) << "a read still running is dropped";
    EXPECT_EQ(f.model->outcome(), O(O::Info{"kept"}));

    // The selected simulator shut down: no target either.
    f.selection->selectApp(notesApp);
    // The target follows the selection by itself and is back before any load, while loadedTarget
    // changes when load runs.
    ASSERT_TRUE(f.model->currentTarget());
    // The shutdown takes effect for the selection once the device list has been refreshed, so the
    // two calls belong together.
    f.shutDown(phoneUDID);
    f.refreshDevices();
    EXPECT_EQ(f.model->currentTarget(), std::nullopt);
    // The one export is that of the launch; neither losing the target nor getting it back reads
    // the domain.
    EXPECT_EQ(f.defaultsTool.count("export"), 1);
}

TEST(UserDefaultsModelTest, theTargetNamesTheAppByDisplayNameElseByBundleIdentifier)
{
    UserDefaultsModelFixture f;
    // One queued answer serves one call, so the same listing is queued several times in case the
    // launch lists the apps more than once. It has to be in place before the launch.
    for (int i = 0; i < 4; ++i)
        f.simulator.answers["listapps"].push_back(exitWith(0, R"({
            "com.example.Notes" = { CFBundleIdentifier = "com.example.Notes"; CFBundleDisplayName = "Notes"; ApplicationType = User; };
            "com.example.Shop" = { CFBundleIdentifier = "com.example.Shop"; CFBundleDisplayName = ""; ApplicationType = User; };
        })"));
    f.launchWithTarget();
    EXPECT_EQ(f.model->currentTarget(), (UserDefaultsTarget{phoneUDID, "iPhone 15", notesApp, "Notes"}));
    // Shop's display name is present but empty. That counts as having none, so the bundle
    // identifier takes its place.
    f.selection->selectApp(shopApp);
    EXPECT_EQ(f.model->currentTarget(), (UserDefaultsTarget{phoneUDID, "iPhone 15", shopApp, shopApp}));
}

TEST(UserDefaultsModelTest, aNewTargetStartsEmptyWithItsFavoritesAndARefreshKeepsTheEntriesShown)
{
    UserDefaultsModelFixture f;
    f.defaultsTool.domain() = sampleDomain();
    f.launchLoaded();
    // Written through a second store over the same defaults, so the model can learn of it only by
    // reading the favourites when the target changes.
    UserDefaultsFavoritesStore(*f.defaults).toggle("Count", shopApp);
    // Marks the model's favourites and outcome with values of their own, so a refresh that reset
    // or reread them would be noticed.
    f.model->setFavorites({"Name"});
    f.model->setOutcome(O::Info{"before"});

    // Refresh of the same target: entries stay on screen, favourites and outcome untouched.
    f.defaultsTool.deferred = {"export"};
    // load() runs up to the export that is held back and then returns to the test. The checks
    // before the await therefore see the model in the middle of a read.
    auto refreshing = f.model->load();
    EXPECT_TRUE(f.model->loadState().is<LS::Loading>());
    EXPECT_EQ(f.model->entries().size(), 6u);
    EXPECT_EQ(f.model->favorites(), QSet<QString>{"Name"});
    EXPECT_EQ(f.model->outcome(), O(O::Info{"before"}));
    f.defaultsTool.completeNext("export");
    await(std::move(refreshing));
    EXPECT_TRUE(f.model->loadState().is<LS::Loaded>());

    // Another app: cleared at once, its own favourites read.
    f.selection->selectApp(shopApp);
    // The export of this load is still held back as well, so what is checked next happened before
    // any answer arrived. Notes' entries must not be shown under Shop's name in the meantime.
    auto switching = f.model->load();
    EXPECT_TRUE(f.model->entries().empty());
    EXPECT_EQ(f.model->outcome(), std::nullopt);
    EXPECT_EQ(f.model->favorites(), QSet<QString>{"Count"});
    // The loaded target already names Shop while the read is still running. On its own it does not
    // say that the entries have arrived; the load state does.
    EXPECT_EQ(f.model->loadedTarget(), f.target(phoneUDID, shopApp));
    f.defaultsTool.completeNext("export");
    await(std::move(switching));
    EXPECT_TRUE(f.model->loadState().is<LS::Loaded>());
}

TEST(UserDefaultsModelTest, aReadOverTakenByAnotherTargetIsDropped)
{
    UserDefaultsModelFixture f;
    f.defaultsTool.domain(phoneUDID, notesApp) = sampleDomain();
    f.defaultsTool.domain(phoneUDID, shopApp).insert("Currency", PlistValue(QStringLiteral("EUR")));
    f.launchWithTarget();
    f.defaultsTool.deferred = {"export"};
    // Both reads are started before either is answered, which leaves Notes' export at index 0 of
    // pending and Shop's at index 1.
    auto first = f.model->load();
    f.selection->selectApp(shopApp);
    auto second = f.model->load();
    // Shop's read ends first, Notes' afterwards.
    ASSERT_EQ(f.defaultsTool.pending.size(), 2u);
    // Answers the second export out of turn: act works out what the fake would return for that
    // call, and complete hands it over. The completeNext below then finishes the older read, whose
    // answer comes too late.
    f.defaultsTool.pending[1].second->complete(f.defaultsTool.act(f.defaultsTool.pending[1].first));
    f.defaultsTool.completeNext("export");
    await(std::move(first));
    await(std::move(second));
    // Currency is Shop's key. Had the late answer been accepted, Notes' six sample keys would
    // stand here under Shop's target.
    EXPECT_EQ(f.keys(), QStringList{"Currency"});
    EXPECT_TRUE(f.model->loadState().is<LS::Loaded>());
    EXPECT_EQ(f.model->loadedTarget(), f.target(phoneUDID, shopApp));
}

TEST(UserDefaultsModelTest, aFailedReadShowsItsErrorWithoutEntries)
{
    UserDefaultsModelFixture f;
    f.defaultsTool.domain() = sampleDomain();
    f.launchLoaded();
    f.defaultsTool.answers["export"].push_back(exitWith(1, {}, "Could not find container with identifier x"));
    await(f.model->load());
    EXPECT_EQ(f.model->loadState(), LS(LS::Failed{E::AppNotInstalled{notesApp}}));
    // A refresh keeps the old entries while it runs, but a failed one drops them, so the list does
    // not show values that could not be confirmed.
    EXPECT_TRUE(f.model->entries().empty());
    // The runner's own failure has no exit status, and the load state shows its message as
    // CommandFailed.
    f.defaultsTool.answers["export"].push_back(std::unexpected(ProcessRunnerError(ProcessRunnerError::Cancelled{})));
    await(f.model->load());
    EXPECT_EQ(f.model->loadState(),
              LS(LS::Failed{E::CommandFailed{ProcessRunnerError(ProcessRunnerError::Cancelled{}).message()}}));
}

// MARK: filtering and order

TEST(UserDefaultsModelTest, favoritesComeFirstThenFileNameOrderThenCodePoints)
{
    UserDefaultsModelFixture f;
    // The keys are chosen to separate the rules. "item2" comes before "item10" because digits
    // compare as numbers, and "alpha" before "beta" before "Zeta" because case is ignored. The
    // three spellings of alpha are equal by that rule, so code points decide: capitals come before
    // small letters, giving ALPHA, Alpha, alpha.
    for (const char* key : {"item10", "item2", "Zeta", "alpha", "Alpha", "beta", "ALPHA"})
        f.defaultsTool.domain().insert(key, PlistValue(QStringLiteral("v")));
    f.defaultsTool.domain().insert("Note", PlistValue(QStringLiteral("Line one\nTWO")));
    f.launchLoaded();
    EXPECT_EQ(f.filteredKeys(), QStringList({"ALPHA", "Alpha", "alpha", "beta", "item2", "item10", "Note", "Zeta"}));
    // The favourites form a group of their own that is sorted by the same rule: item10 comes
    // before Zeta, although they are given the other way round.
    f.model->setFavorites({"Zeta", "item10"});
    EXPECT_EQ(f.filteredKeys(), QStringList({"item10", "Zeta", "ALPHA", "Alpha", "alpha", "beta", "item2", "Note"}));

    f.model->setSearchText("  ALP \n");
    EXPECT_EQ(f.filteredKeys(), QStringList({"ALPHA", "Alpha", "alpha"})) << "keys, trimmed and ignoring case";
    // In the preview the line break of "Line one\nTWO" appears as the symbol U+23CE, so the search
    // text has to contain that symbol to match across the two lines. Case is ignored here too.
    f.model->setSearchText("one\u23CEtwo");
    EXPECT_EQ(f.filteredKeys(), QStringList{"Note"}) << "the preview text is searched too";
    f.model->setSearchText("nothing");
    EXPECT_TRUE(f.model->filteredEntries().empty());
    // The search narrows the filtered view alone; all eight entries stay loaded.
    EXPECT_EQ(f.model->entries().size(), 8u);
}

// MARK: the change frame

TEST(UserDefaultsModelTest, changesAreRefusedForAStaleOrUnloadedTarget)
{
    UserDefaultsModelFixture f;
    f.defaultsTool.domain() = sampleDomain();
    f.launchWithTarget();
    // The target is selected but has not been read, so there is no list the user could have meant
    // the change for.
    EXPECT_EQ(await(f.model->deleteKey("Name")), failure(E::StaleTarget{})) << "nothing loaded";
    await(f.model->load());
    f.selection->selectApp(shopApp);
    // The list shown is still Notes' while Shop is selected. Going ahead would write to one app a
    // change that was made while looking at the other.
    EXPECT_EQ(await(f.model->setValue(V::string("x"), "Name")), failure(E::StaleTarget{}));
    EXPECT_EQ(f.model->outcome(), failure(E::StaleTarget{}));
    f.selection->selectApp(notesApp);
    f.defaultsTool.answers["export"].push_back(exitWith(1));
    await(f.model->load());
    // The loaded and the current target agree again, but the read ended in failure. A change needs
    // a successful load as well as a matching target.
    EXPECT_EQ(await(f.model->deleteKey("Name")), failure(E::StaleTarget{})) << "the read failed";
    // Both exports are the loads of this test, so none of the three refused changes started a
    // child.
    EXPECT_EQ(f.defaultsTool.operations(), QStringList({"export", "export"}));
    EXPECT_FALSE(f.gate.isHeld(phoneUDID));
}

TEST(UserDefaultsModelTest, theGateRefusesWhileAnyToolHoldsTheSimulator)
{
    UserDefaultsModelFixture f;
    f.defaultsTool.domain() = sampleDomain();
    f.launchLoaded();
    // Holds the simulator under another owner's tag, as a different tool would do during its own
    // change.
    ASSERT_TRUE(f.gate.acquire(phoneUDID, "apps"));
    EXPECT_EQ(await(f.model->deleteKey("Name")), failure(E::MutationInProgress{}));
    // This refusal is stored as the outcome too, unlike the refusal of a second change by the
    // model itself in the next test.
    EXPECT_EQ(f.model->outcome()->message(), "Another tool is changing this Simulator's apps right now.");
    EXPECT_EQ(f.gate.holders().value(phoneUDID), "apps") << "another tool's hold is never released";
    f.gate.release(phoneUDID, "apps");

    // The tablet is another simulator: free.
    ASSERT_TRUE(f.gate.acquire(tabletUDID, "apps"));
    // The gate is kept per simulator, so the hold on the tablet does not stand in the way of a
    // change on the phone.
    EXPECT_EQ(await(f.model->deleteKey("Name")), O(O::Success{"Deleted Name"}));
}

TEST(UserDefaultsModelTest, aSecondChangeWhileOneRunsIsRefusedWithoutTouchingTheBanner)
{
    UserDefaultsModelFixture f;
    f.defaultsTool.domain() = sampleDomain();
    f.launchLoaded();
    // Holding back the import keeps the first change running for as long as the test needs it.
    f.defaultsTool.deferred = {"import"};
    QSignalSpy mutating(f.model.get(), &UserDefaultsViewModel::isMutatingChanged);
    // The model counts as mutating, and the gate is taken, before the call first returns to the
    // test. A second click in the same moment is therefore refused already.
    auto first = f.model->setValue(V::integer(9), "Count");
    EXPECT_TRUE(f.model->isMutating());
    EXPECT_EQ(f.gate.holders().value(phoneUDID), UserDefaultsViewModel::ownerTag);
    f.model->setOutcome(O::Info{"shown"});
    // The caller is told of the refusal, but the stored outcome stays, because it belongs to the
    // change that is still running.
    EXPECT_EQ(await(f.model->deleteKey("Name")), failure(E::MutationInProgress{}));
    EXPECT_EQ(f.model->outcome(), O(O::Info{"shown"}));

    // The import starts once the export is merged on a worker.
    WAIT_UNTIL(f.defaultsTool.completeNext("import"));
    EXPECT_EQ(await(std::move(first)), O(O::Success{"Saved Count"}));
    EXPECT_EQ(f.model->outcome(), O(O::Success{"Saved Count"}));
    EXPECT_FALSE(f.model->isMutating());
    EXPECT_FALSE(f.gate.isHeld(phoneUDID));
    // One signal when the change begins and one when it ends. The refused delete must not add any,
    // or the interface would show the running change as finished.
    EXPECT_EQ(mutating.count(), 2);
    // In order: the launch's load, the export and the import of the write, and the read-back that
    // verifies it.
    EXPECT_EQ(f.defaultsTool.operations(), QStringList({"export", "export", "import", "export"}));
}

// MARK: writes

TEST(UserDefaultsModelTest, addAndSetCheckTheirKeyBeforeAnyChild)
{
    UserDefaultsModelFixture f;
    f.defaultsTool.domain() = sampleDomain();
    f.launchLoaded();
    // Remembers how many children the launch started, so that the checks below can be shown to add
    // none.
    const int calls = int(f.defaultsTool.calls.size());
    EXPECT_EQ(await(f.model->add("", V::string("x"))), failure(E::EmptyKey{}));
    EXPECT_EQ(f.model->outcome()->message(), "Enter a key name.");
    // The key is looked up in the list that is already loaded, which is how this can be refused
    // without asking the simulator.
    EXPECT_EQ(await(f.model->add("Name", V::string("x"))), failure(E::KeyExists{}));
    EXPECT_EQ(f.model->outcome()->message(), "A key with that name already exists.");
    EXPECT_EQ(await(f.model->setValue(V::string("x"), "Missing")), failure(E::KeyNotFound{}));
    // Name exists but holds a string. A toggle needs a Boolean, and a value of another type is
    // reported in the same way as a missing key.
    EXPECT_EQ(await(f.model->toggleBool("Name")), failure(E::KeyNotFound{})) << "not a Boolean";
    EXPECT_EQ(f.model->outcome()->message(), "That key no longer exists.");
    EXPECT_EQ(int(f.defaultsTool.calls.size()), calls);
}

TEST(UserDefaultsModelTest, writesAreVerifiedByReadingTheDomainBack)
{
    UserDefaultsModelFixture f;
    f.defaultsTool.domain() = sampleDomain();
    f.launchLoaded();
    EXPECT_EQ(await(f.model->add(" spaced ", V::date(QDateTime::fromSecsSinceEpoch(0, QTimeZone::utc())))),
              O(O::Success{"Added  spaced "}));
    // The space is part of the key and sorts before letters and digits. It also explains the two
    // spaces in "Added  spaced " above.
    EXPECT_EQ(f.keys().first(), " spaced ") << "keys are used as given";
    EXPECT_EQ(await(f.model->toggleBool("Enabled")), O(O::Success{"Saved Enabled"}));
    EXPECT_EQ(*f.defaultsTool.domain().find("Enabled"), PlistValue(false));
    // The second toggle turns false back into true, which works because the entries were updated
    // from the read-back of the first.
    EXPECT_EQ(await(f.model->toggleBool("Enabled")), O(O::Success{"Saved Enabled"}));
    EXPECT_EQ(*f.defaultsTool.domain().find("Enabled"), PlistValue(true));

    // The app overwrites the key at once.
    f.defaultsTool.afterImport = [](PlistDictionary& domain) { domain.insert("Name", PlistValue(QStringLiteral("App"))); };
    // The import itself succeeded. The hook changes the domain right after it, so just the
    // read-back can notice that "Sam" is gone.
    EXPECT_EQ(await(f.model->setValue(V::string("Sam"), "Name")), failure(E::NotVerified{}));
    EXPECT_EQ(f.model->outcome()->message(),
              "The change was written, but the app's preferences now hold something else.");
    // The key holds the value, but another key changed meanwhile.
    f.defaultsTool.afterImport = [](PlistDictionary& domain) { domain.remove("Token"); };
    // Count does hold 5 here, so looking at the written key alone would report success. The
    // removal of Token has to be noticed as well.
    EXPECT_EQ(await(f.model->setValue(V::integer(5), "Count")), failure(E::NotVerified{}));
    // Removes the hook, so that the next failure comes from the read-back alone.
    f.defaultsTool.afterImport = nullptr;

    // The read-back fails.
    f.defaultsTool.answers["export"].push_back(exitWith(0, *writeXmlPropertyList(PlistValue(f.defaultsTool.domain()))));
    // The answers are used in order: the one above serves the export that starts the write, and
    // this one the read-back after the import. With a single answer the write itself would fail.
    f.defaultsTool.answers["export"].push_back(exitWith(0, "garbage <"));
    EXPECT_EQ(await(f.model->setValue(V::integer(6), "Count")), failure(E::Unreadable{}));
    // The read-back counts as a load: when it fails, the model is left without a usable list, and
    // further changes are refused until a load succeeds.
    EXPECT_TRUE(f.model->loadState().is<LS::Failed>());
}

TEST(UserDefaultsModelTest, aFailedChangeReadsTheDomainAgainBeforeItReports)
{
    UserDefaultsModelFixture f;
    f.defaultsTool.domain() = sampleDomain();
    f.launchLoaded();
    // Meanwhile the app added a key; the import then fails.
    f.defaultsTool.domain().insert("Later", PlistValue(1));
    // The scripted failure takes the place of the fake's import, so Count keeps its old value
    // while Later is already in the domain.
    f.defaultsTool.answers["import"].push_back(exitWith(1, {}, "Something broke\nmore"));
    EXPECT_EQ(await(f.model->setValue(V::integer(1), "Count")), failure(E::CommandFailed{"Something broke"}));
    // The list was read again although the change failed, so it shows the key the app added in the
    // meantime. The outcome is still the import's error and not that of the successful read.
    EXPECT_TRUE(f.keys().contains("Later"));
    EXPECT_EQ(f.defaultsTool.operations().last(), "export");
    // A value that cannot be written surfaces from the service the same way.
    EXPECT_EQ(await(f.model->setValue(V::real(std::numeric_limits<double>::infinity()), "Scale")),
              failure(E::InvalidValue{"Enter a finite number."}));
    // The gate and the flag have to be given back on the failing paths too; otherwise every later
    // change on this simulator would be refused.
    EXPECT_FALSE(f.gate.isHeld(phoneUDID));
    EXPECT_FALSE(f.model->isMutating());
}

// MARK: deletes and clearing

TEST(UserDefaultsModelTest, deletingAKeyReportsWhatTheDomainHoldsAfterwards)
{
    UserDefaultsModelFixture f;
    f.defaultsTool.domain() = sampleDomain();
    f.launchLoaded();
    EXPECT_EQ(await(f.model->deleteKey("Name")), O(O::Success{"Deleted Name"}));
    EXPECT_FALSE(f.keys().contains("Name"));

    f.defaultsTool.domain().remove("Count"); // gone behind the editor's back
    // The delete is answered with "not found". The key is gone as the user wanted, so this is
    // information and not a failure.
    EXPECT_EQ(await(f.model->deleteKey("Count")), O(O::Info{"Count was already gone"}));
    EXPECT_FALSE(f.keys().contains("Count")) << "the list was read again";

    // defaults claims success but the key is still there.
    f.defaultsTool.answers["delete"].push_back(exitWith(0));
    // A scripted answer does not touch the fake domain, so Scale is still there when the domain is
    // read back. An exit status of 0 is not taken as proof.
    EXPECT_EQ(await(f.model->deleteKey("Scale")), failure(E::NotVerified{}));
    f.defaultsTool.answers["delete"].push_back(exitWith(0));
    f.defaultsTool.answers["export"].push_back(exitWith(1, {}, "device is not booted"));
    // The read-back fails because the simulator is not booted, yet the change is reported as
    // Unreadable: the delete ran, and what the domain now holds is unknown.
    EXPECT_EQ(await(f.model->deleteKey("Scale")), failure(E::Unreadable{}));
    // The target is checked before the key, so an empty key under a failed load gives StaleTarget
    // and not EmptyKey.
    EXPECT_EQ(await(f.model->deleteKey("")), failure(E::StaleTarget{})) << "the last read failed";
}

TEST(UserDefaultsModelTest, clearingAllReportsEachEnding)
{
    UserDefaultsModelFixture f;
    f.defaultsTool.domain() = sampleDomain();
    f.launchLoaded();
    // Goes through both steps of the dialog. The request has to record the target, because the
    // confirmation clears the one recorded there.
    const auto confirm = [&] {
        f.model->requestClearAll();
        EXPECT_EQ(f.model->pendingClearAll(), f.target());
        return await(f.model->confirmClearAll());
    };
    EXPECT_EQ(confirm(), O(O::Success{"Cleared all of com.example.Notes's preferences on iPhone 15"}));
    // Confirming uses up the request, so a second confirmation needs a new one.
    EXPECT_EQ(f.model->pendingClearAll(), std::nullopt);
    EXPECT_TRUE(f.model->entries().empty());
    // The domain is already gone, so the service's delete answers false. That is reported as
    // information and not as a failure.
    EXPECT_EQ(confirm(), O(O::Info{"com.example.Notes had no preferences to clear"}));

    // The running app writes a key again at once.
    f.defaultsTool.domain() = sampleDomain();
    await(f.model->load());
    // The scripted delete succeeds without touching the domain. The domain is then set by hand to
    // what a running app would have written since, a single key, and the read-back finds it.
    f.defaultsTool.answers["delete"].push_back(exitWith(0));
    f.defaultsTool.domain() = {};
    f.defaultsTool.domain().insert("Launches", PlistValue(1));
    EXPECT_EQ(confirm(), O(O::Info{"Cleared \u2014 com.example.Notes has already written 1 key again"}));
    f.defaultsTool.answers["delete"].push_back(exitWith(0));
    // The clear went through but cannot be confirmed, so the outcome names the failed read and
    // does not claim success.
    f.defaultsTool.answers["export"].push_back(exitWith(0, "<"));
    EXPECT_EQ(confirm(), failure(E::Unreadable{}));
}

TEST(UserDefaultsModelTest, aClearConfirmedForAnotherTargetClearsNothing)
{
    UserDefaultsModelFixture f;
    f.defaultsTool.domain() = sampleDomain();
    f.launchLoaded();
    EXPECT_EQ(await(f.model->confirmClearAll()), failure(E::StaleTarget{})) << "nothing pending";

    f.model->requestClearAll();
    f.selection->selectApp(shopApp);
    await(f.model->load());
    // Loading the new target withdraws the request, so a confirmation cannot reach an app the user
    // was not asked about.
    EXPECT_EQ(f.model->pendingClearAll(), std::nullopt) << "a new target withdraws it";
    // The dialog still hands over the target it named.
    EXPECT_EQ(await(f.model->confirmClearAll(f.target(phoneUDID, notesApp))), failure(E::StaleTarget{}));
    // No child was started by either confirmation. The six entries below are counted in Notes'
    // domain, the one that was at risk.
    EXPECT_EQ(f.defaultsTool.count("delete"), 0);
    EXPECT_EQ(f.defaultsTool.domain().size(), 6u);

    // requestClearAll while the shown list is not the current target's is refused.
    f.selection->selectApp(notesApp);
    // Notes is selected again but not loaded, so the list on screen is still Shop's. The request
    // is refused at once, before anything is pending.
    f.model->requestClearAll();
    EXPECT_EQ(f.model->pendingClearAll(), std::nullopt);
    EXPECT_EQ(f.model->outcome(), failure(E::StaleTarget{}));
}

TEST(UserDefaultsModelTest, discardingAStalePendingClearFollowsTheSelection)
{
    UserDefaultsModelFixture f;
    f.defaultsTool.domain() = sampleDomain();
    f.launchLoaded();
    f.model->requestClearAll();
    // Safe to call at any time: a request whose target is still the current one stays.
    f.model->discardStalePendingClearAll();
    EXPECT_EQ(f.model->pendingClearAll(), f.target()) << "still current";
    f.selection->selectApp(shopApp);
    // No load is needed here. The pending target is compared with the selection as it is now.
    f.model->discardStalePendingClearAll();
    EXPECT_EQ(f.model->pendingClearAll(), std::nullopt);
}

// MARK: a target switch during a change

TEST(UserDefaultsModelTest, aChangeEndingUnderAnotherTargetSkipsItsReadBackAndLeavesTheNewTargetAlone)
{
    UserDefaultsModelFixture f;
    f.defaultsTool.domain(phoneUDID, notesApp) = sampleDomain();
    f.defaultsTool.domain(phoneUDID, shopApp).insert("Currency", PlistValue(QStringLiteral("EUR")));
    f.launchLoaded();
    f.defaultsTool.deferred = {"import"};
    // The write has taken its target by now and is waiting at the import. It belongs to Notes
    // whatever is selected afterwards.
    auto writing = f.model->setValue(V::string("Sam"), "Name");

    f.selection->selectApp(shopApp);
    // Reading another app is allowed while the change runs; just further changes are blocked.
    await(f.model->load());
    ASSERT_EQ(f.keys(), QStringList{"Currency"});
    const int generation = f.model->loadGeneration();
    QSignalSpy states(f.model.get(), &UserDefaultsViewModel::loadStateChanged);
    // The count already includes the write's own export and Shop's load, so any further export
    // would be a read-back.
    const int exports = f.defaultsTool.count("export");

    // The import starts once the export is merged on a worker.
    WAIT_UNTIL(f.defaultsTool.completeNext("import"));
    // The caller still gets the real result, although the model does not store it.
    EXPECT_EQ(await(std::move(writing)), O(O::Success{"Saved Name"}));
    EXPECT_EQ(f.defaultsTool.count("export"), exports) << "no read-back";
    EXPECT_EQ(f.model->loadGeneration(), generation);
    // Had the finished write started a read, the state would have passed through Loading and been
    // counted here.
    EXPECT_EQ(states.count(), 0);
    EXPECT_EQ(f.model->outcome(), std::nullopt) << "nothing stored under the new target";
    EXPECT_EQ(f.keys(), QStringList{"Currency"});
    EXPECT_FALSE(f.gate.isHeld(phoneUDID));
    EXPECT_FALSE(f.model->isMutating());
    // The write reached the app it was started for and not the one selected when it ended.
    EXPECT_EQ(*f.defaultsTool.domain(phoneUDID, notesApp).find("Name"), PlistValue(QStringLiteral("Sam")));

    // A failing change does the same.
    f.defaultsTool.deferred = {"delete"};
    auto deleting = f.model->deleteKey("Currency");
    f.selection->selectApp(notesApp);
    await(f.model->load());
    const int before = f.defaultsTool.count("export");
    // The second argument takes the place of the fake's own answer, so the delete fails while
    // Notes is already shown.
    f.defaultsTool.completeNext("delete", exitWith(1, {}, "boom"));
    EXPECT_EQ(await(std::move(deleting)), failure(E::CommandFailed{"boom"}));
    // A failed change is normally followed by a new read as well. That too is skipped, since it
    // would be a read for a target that is no longer shown.
    EXPECT_EQ(f.defaultsTool.count("export"), before);
    EXPECT_EQ(f.model->outcome(), std::nullopt);
}

// MARK: clipboard

TEST(UserDefaultsModelTest, copiesReportWhetherTheClipboardTookTheText)
{
    UserDefaultsModelFixture f;
    // Copying works although no domain has been loaded, because the text comes from the arguments
    // of the call.
    f.launchWithTarget();
    EXPECT_EQ(f.model->copyKey("Volume"), O(O::Info{"Copied key"}));
    EXPECT_EQ(f.pasteboard->text, "Volume");
    // Binary data is copied as hexadecimal digits: the two bytes 0a and 0b become the text 0a0b.
    EXPECT_EQ(f.model->copyValue("Token", V::data(QByteArray::fromHex("0a0b"))), O(O::Info{"Copied value of Token"}));
    EXPECT_EQ(f.pasteboard->text, "0a0b");
    EXPECT_EQ(f.model->outcome(), O(O::Info{"Copied value of Token"}));
    // From here on the clipboard turns the text down, and each copy has to report that instead of
    // claiming success.
    f.pasteboard->refuses = true;
    EXPECT_EQ(f.model->copyKey("Volume"), failure(E::CommandFailed{"Couldn't copy to the computer's clipboard."}));
    EXPECT_EQ(f.model->copyValue("k", V::integer(1)), failure(E::CommandFailed{"Couldn't copy to the computer's clipboard."}));
    EXPECT_FALSE(f.gate.isHeld(phoneUDID));
}

} // namespace
} // namespace quorvel::test
