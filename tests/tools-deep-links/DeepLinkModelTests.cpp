// The Open URL model over the real shared selection and a scripted simctl: opening with its state
// per simulator, one open at a time, the recents, and the scheme reads with the stub rule.
#include "DeepLinkTestSupport.h"

#include <gtest/gtest.h>

using namespace quorvel;
using namespace quorvel::test;

namespace {

using E = DeepLinkError;

// Each test gets its own model, script and installed apps. The tests drive the model through the
// fixture's helpers and compare its state as short text.
struct Model : ModelFixture, ::testing::Test {
    // The apps are installed before start(). The shop is on both simulators under the same
    // identifier but with different schemes, so a mix-up of the two would show. `plain` declares
    // no scheme and is given no display name.
    void SetUp() override
    {
        install(phoneUDID, notes, {{"notes"}}, QStringLiteral("Notes"));
        install(phoneUDID, shop, {{"shop", "Shop-Demo"}, {"https"}}, QStringLiteral("Shop"));
        install(phoneUDID, plain, {});
        install(tabletUDID, shop, {{"tablet-shop"}}, QStringLiteral("Shop"));
        start();
    }

    // The last outcome, whichever simulator is selected. shown() is the same state as the user
    // sees it, and reads "idle" when the outcome belongs to another simulator.
    QString state() const { return describe(model->state()); }
    QString shown() const { return describe(model->displayedState()); }
    QString phase() const { return describe(model->schemePhase()); }
    QString selected() const
    {
        const auto scheme = model->selectedScheme();
        return scheme ? scheme->scheme : QStringLiteral("none");
    }
    // Finds a loaded scheme by its exact spelling, so "shop-demo" would not find "Shop-Demo".
    DeclaredURLScheme scheme(const QString& name) const
    {
        // Kept in a local because `loaded` points into it; the pointer must not outlive the phase
        // it came from.
        const DeepLinkSchemePhase phase = model->schemePhase();
        if (const auto* loaded = phase.as<DeepLinkSchemePhase::Loaded>())
            for (const DeclaredURLScheme& candidate : loaded->schemes)
                if (candidate.scheme == name)
                    return candidate;
        // A fatal assertion can't be used in a function with a return value, so the failure is
        // recorded and an empty scheme returned.
        ADD_FAILURE() << "not loaded: " << name.toStdString();
        return {};
    }
};

// MARK: opening

TEST_F(Model, AnOpenRecordsTheTrimmedURLAtTheFrontOfTheRecents)
{
    choose(phoneUDID);
    await(model->openCurrentURL("myapp://old"));
    await(model->openCurrentURL("myapp://other"));
    // After two opens the list is other, old. This text equals the older entry once trimmed, so
    // that entry moves to the front and no third one is added.
    await(model->openCurrentURL("  myapp://old \n"));
    EXPECT_EQ(state(), "success: myapp://old on iPhone 15 Pro");
    EXPECT_EQ(model->stateSimulatorUDID(), phoneUDID);
    EXPECT_EQ(recentURLs(), (QStringList{"myapp://old", "myapp://other"}));
    // What the model shows must equal what the store reads back, so the new order has been saved
    // and not just held in memory.
    EXPECT_EQ(model->recents(), model->historyStore().load());
    EXPECT_EQ(simctl.lastArguments(), (QStringList{"simctl", "openurl", phoneUDID, "myapp://old"}));
}

TEST_F(Model, AFailedOpenLeavesTheRecentsAsTheyWere)
{
    choose(phoneUDID);
    await(model->openCurrentURL("myapp://kept"));
    // Queued after the first open, so that one succeeds and only the next openurl gets status 115.
    simctl.answers["openurl"].push_back(exitWith(115, {}, "no handler"));
    await(model->openCurrentURL("nothing://x"));
    EXPECT_EQ(state(), "failure: No app on the simulator is registered to handle this URL.");
    EXPECT_EQ(model->stateSimulatorUDID(), phoneUDID);
    EXPECT_EQ(recentURLs(), QStringList{"myapp://kept"});
}

// A failure found before the request reaches a simulator carries no UDID. Without an owner it
// can't be hidden by a change of selection.
TEST_F(Model, FailuresBeforeASimulatorIsChosenBelongToNoSimulator)
{
    await(model->openCurrentURL("myapp://x"));
    EXPECT_EQ(state(), "failure: Select a simulator first.");
    EXPECT_EQ(model->stateSimulatorUDID(), std::nullopt);

    choose(phoneUDID);
    // A simulator is selected by now, yet the blank URL still gives a failure that belongs to
    // none.
    await(model->openCurrentURL("   "));
    EXPECT_EQ(state(), "failure: Enter a URL first.");
    EXPECT_EQ(model->stateSimulatorUDID(), std::nullopt);
    choose(tabletUDID);
    EXPECT_EQ(shown(), "failure: Enter a URL first.") << "visible whatever simulator is selected";
    EXPECT_EQ(simctl.count("openurl"), 0);
}

TEST_F(Model, AResultShowsOnlyWhileItsSimulatorIsSelected)
{
    choose(offUDID);
    model->setUrlInput("myapp://x");
    // canOpen() asks only for input and a selection. Whether the simulator is booted is found out
    // by the open itself, which then fails without calling simctl.
    EXPECT_TRUE(model->canOpen()) << "booting is not looked at";
    await(model->openCurrentURL("myapp://x"));
    EXPECT_EQ(state(), "failure: The selected simulator is no longer booted.");
    EXPECT_EQ(model->stateSimulatorUDID(), offUDID);
    EXPECT_EQ(simctl.count("openurl"), 0);

    choose(phoneUDID);
    // Nothing is reset when the selection changes: the failure is only filtered out, and it
    // returns once its simulator is selected again.
    EXPECT_EQ(shown(), "idle");
    EXPECT_EQ(state(), "failure: The selected simulator is no longer booted.") << "the state itself stays";
    choose(offUDID);
    EXPECT_EQ(shown(), "failure: The selected simulator is no longer booted.");
}

TEST_F(Model, OneOpenAtATime)
{
    choose(phoneUDID);
    // Holds back the answer to openurl until completeNext(), which keeps the first open unfinished
    // while the test acts in between.
    simctl.deferred.insert("openurl");
    int stateChanges = 0;
    QObject::connect(model.get(), &DeepLinkLauncherViewModel::stateChanged, [&] { ++stateChanges; });
    // Not awaited yet. The state already reads "opening" on the next line, so the model claims the
    // slot during the call itself and leaves no gap for a second request.
    auto first = model->openCurrentURL("myapp://first");
    EXPECT_EQ(state(), "opening");
    EXPECT_FALSE(model->canOpen());

    // A second request, even for another URL on another simulator, changes nothing.
    choose(tabletUDID);
    EXPECT_EQ(shown(), "idle");
    // This await returns while the first open is still pending, so the second request is dropped
    // rather than queued.
    await(model->openCurrentURL("myapp://second"));
    EXPECT_EQ(state(), "opening");
    EXPECT_EQ(model->stateSimulatorUDID(), phoneUDID);
    EXPECT_EQ(simctl.count("openurl"), 1);
    // One change in all, the step to "opening". The refused request must not emit a signal either.
    EXPECT_EQ(stateChanges, 1);

    // The completion uses the simulator and name found when the open began.
    ASSERT_TRUE(simctl.completeNext("openurl"));
    await(std::move(first));
    EXPECT_EQ(state(), "success: myapp://first on iPhone 15 Pro");
    EXPECT_EQ(model->stateSimulatorUDID(), phoneUDID);
    EXPECT_EQ(recentURLs(), QStringList{"myapp://first"});
    // The tablet is still selected, so the phone's success is recorded but not displayed.
    EXPECT_EQ(shown(), "idle");
}

TEST_F(Model, EditingARecentFillsTheFieldAndOpensNothing)
{
    choose(phoneUDID);
    await(model->openCurrentURL("myapp://again"));
    // Unlike a generated stub, which leaves typed text alone, an explicit choice of a recent
    // replaces whatever is in the field.
    model->setUrlInput("typed");
    model->editRecent(model->recents().first());
    EXPECT_EQ(model->urlInput(), "myapp://again");
    EXPECT_EQ(simctl.count("openurl"), 1);
}

// MARK: schemes

TEST_F(Model, SchemesFollowTheSelectedAppAndPrefillABlankField)
{
    EXPECT_EQ(phase(), "no app");
    loadSchemes();
    // The generation counts the reads that were started. Without a selected app the call returns
    // before taking a number.
    EXPECT_EQ(model->schemeGeneration(), 0) << "no target, no read";

    choose(phoneUDID);
    chooseApp(shop);
    // The phase is worked out from the record and the current target. No read has been started
    // here, but with no record for this target it already says loading.
    EXPECT_EQ(phase(), "loading") << "no record yet";
    // The key combines the target with the bundle path and the revision of the app listing, so a
    // change in any of them makes a different key.
    EXPECT_EQ(model->schemeRequestKey(),
              (DeepLinkSchemeRequestKey{
                  {phoneUDID, shop}, simctl.bundlePath(phoneUDID, shop), selection->appListingRevision()}));
    loadSchemes();
    EXPECT_EQ(phase(), "loaded: shop,Shop-Demo,https");
    // With no earlier choice the first declared scheme is selected, and its stub, the scheme
    // followed by "://", goes into the blank field.
    EXPECT_EQ(selected(), "shop");
    EXPECT_EQ(model->urlInput(), "shop://");
    EXPECT_EQ(model->generatedStub(), "shop://");
    EXPECT_EQ(simctl.lastArguments(), (QStringList{"simctl", "get_app_container", phoneUDID, shop, "app"}));

    // Another app: the old record reads as loading until the next read replaces it.
    chooseApp(notes);
    EXPECT_EQ(phase(), "loading");
    EXPECT_EQ(model->selectedAppName(), "Notes");
    chooseApp(plain);
    // `plain` has no display name, so its identifier stands in for it.
    EXPECT_EQ(model->selectedAppName(), plain);
}

// The field may be overwritten while it is blank or still holds the stub the model wrote last. Any
// other content counts as typed and stays.
TEST_F(Model, TheStubRuleNeverReplacesTypedText)
{
    choose(phoneUDID);
    chooseApp(shop);
    loadSchemes();
    ASSERT_EQ(model->urlInput(), "shop://");

    // Capitals stay in the field and the menu; the record chooses by the lower-cased form.
    model->selectScheme(scheme("Shop-Demo"));
    EXPECT_EQ(model->urlInput(), "Shop-Demo://");
    EXPECT_EQ(model->schemeRecord()->selectedSchemeID, "shop-demo");
    EXPECT_EQ(selected(), "Shop-Demo");

    model->setUrlInput("Shop-Demo://cart");
    EXPECT_FALSE(model->canReplaceURLWithStub());
    model->selectScheme(scheme("shop"));
    EXPECT_EQ(model->urlInput(), "Shop-Demo://cart") << "typed text stays";
    EXPECT_EQ(selected(), "shop") << "the choice still changes";

    // White space counts as blank, so the next choice writes its stub again.
    model->setUrlInput(" \t");
    EXPECT_TRUE(model->canReplaceURLWithStub());
    model->selectScheme(scheme("https"));
    EXPECT_EQ(model->urlInput(), "https://");
}

TEST_F(Model, AnAppWithoutSchemesTakesBackOnlyAStubTheModelWrote)
{
    choose(phoneUDID);
    chooseApp(notes);
    loadSchemes();
    ASSERT_EQ(model->urlInput(), "notes://");
    chooseApp(plain);
    loadSchemes();
    EXPECT_EQ(phase(), "loaded: ");
    EXPECT_EQ(model->urlInput(), "");
    EXPECT_EQ(model->generatedStub(), std::nullopt);

    chooseApp(notes);
    loadSchemes();
    // One addition to the stub makes it typed text, and the same switch of apps now leaves it
    // alone.
    model->setUrlInput("notes://typed");
    chooseApp(plain);
    loadSchemes();
    EXPECT_EQ(model->urlInput(), "notes://typed");
}

TEST_F(Model, AFailedReadLeavesTheFieldAndNoChoice)
{
    choose(phoneUDID);
    chooseApp(notes);
    loadSchemes();
    ASSERT_EQ(model->urlInput(), "notes://");
    chooseApp(plain);
    // Overrides the next container lookup only. `plain` is installed, so without this answer the
    // read would succeed with an empty list.
    simctl.answers["get_app_container"].push_back(exitWith(2, {}, "gone"));
    loadSchemes();
    EXPECT_EQ(phase(), "failed: The app is no longer installed on this simulator.");
    EXPECT_EQ(selected(), "none");
    // A failed read says nothing about the app's schemes, so the stub stays in the field, in
    // contrast to a successful read that found none.
    EXPECT_EQ(model->urlInput(), "notes://");
    EXPECT_EQ(model->generatedStub(), "notes://");
}

TEST_F(Model, AReadOvertakenByANewerOneIsDropped)
{
    choose(phoneUDID);
    chooseApp(shop);
    simctl.deferred.insert("get_app_container");
    auto older = model->loadSchemes();
    auto newer = model->loadSchemes();
    // Each call takes a new number even for the same target, and only the answer to the latest
    // number is stored.
    EXPECT_EQ(model->schemeGeneration(), 2);

    // The older read is answered with output that would be a failure. If it were stored, the phase
    // would read "failed" and not "loading".
    ASSERT_TRUE(simctl.completeNext("get_app_container", exitWith(0, "(null)\n")));
    await(std::move(older));
    EXPECT_EQ(phase(), "loading") << "the older answer is not stored";

    simctl.deferred.remove("get_app_container");
    ASSERT_TRUE(simctl.completeNext("get_app_container"));
    await(std::move(newer));
    EXPECT_EQ(phase(), "loaded: shop,Shop-Demo,https");
}

TEST_F(Model, ANewerReadForAnotherAppLeavesTheFieldToThatApp)
{
    choose(phoneUDID);
    chooseApp(shop);
    simctl.deferred.insert("get_app_container");
    auto reading = model->loadSchemes();
    // The selection changes but no second read starts, so the running read is still the latest one
    // when its answer arrives.
    chooseApp(notes);
    ASSERT_TRUE(simctl.completeNext("get_app_container"));
    await(std::move(reading));
    // The answer is stored under the target it was asked for. The phase compares that target with
    // the selected app, hence "loading", and the stub is withheld for the same reason.
    EXPECT_EQ(model->schemeRecord()->target, (DeepLinkSchemeTarget{phoneUDID, shop}));
    EXPECT_EQ(phase(), "loading");
    EXPECT_EQ(model->urlInput(), "") << "the shop's stub is not written for the notes app";
}

TEST_F(Model, TheEarlierChoiceHoldsOnlyForTheSameTargetWhileItIsDeclared)
{
    choose(phoneUDID);
    chooseApp(shop);
    loadSchemes();
    model->selectScheme(scheme("https"));
    // Reading the same target again carries the choice over as long as the new list still declares
    // it.
    loadSchemes();
    EXPECT_EQ(selected(), "https") << "the same app keeps its choice";

    // The tablet's copy of the app is another target.
    choose(tabletUDID);
    chooseApp(shop);
    loadSchemes();
    EXPECT_EQ(selected(), "tablet-shop");
    // Only one record is kept, and the tablet's read replaced the phone's. The phone therefore
    // starts again at its first scheme, although "https" was chosen there before.
    choose(phoneUDID);
    chooseApp(shop);
    loadSchemes();
    EXPECT_EQ(selected(), "shop") << "the record was the tablet's: the choice is not remembered";

    model->selectScheme(scheme("Shop-Demo"));
    // Rewrites the installed app's file so that "Shop-Demo" disappears between two reads of the
    // same target. The choice can't be kept and falls back to the first scheme.
    simctl.writeInfoPlist(phoneUDID, shop, infoPlist({{"shop"}}));
    loadSchemes();
    EXPECT_EQ(selected(), "shop") << "no longer declared: the first scheme";
}

TEST_F(Model, OnlyACurrentlyLoadedSchemeCanBeChosen)
{
    choose(phoneUDID);
    chooseApp(shop);
    loadSchemes();
    const DeclaredURLScheme demo = scheme("Shop-Demo");
    int recordChanges = 0;
    // Connected after the load, so the counter sees only changes caused by the two refused
    // choices.
    QObject::connect(model.get(), &DeepLinkLauncherViewModel::schemeRecordChanged, [&] { ++recordChanges; });

    // The id would match a loaded scheme, but the name differs. The choice is refused because the
    // whole declaration has to be equal, not just the id.
    model->selectScheme(DeclaredURLScheme{"Shop-Demo", "a name it does not have", std::nullopt});
    chooseApp(notes);
    // `demo` is a genuine declaration, but it belongs to the shop while the notes app is selected
    // and has no loaded list. The shop's record must keep its earlier choice.
    model->selectScheme(demo);
    EXPECT_EQ(recordChanges, 0);
    EXPECT_EQ(model->schemeRecord()->selectedSchemeID, "shop");
}

TEST_F(Model, ANewListingOfTheAppsIsANewRequestKey)
{
    choose(phoneUDID);
    chooseApp(shop);
    const auto before = model->schemeRequestKey();
    // The refresh lists the same apps, but it still counts as a new listing: the key changes while
    // its target stays the same, so a view that watches the key can start a new read.
    await(selection->refreshApps(phoneUDID));
    ASSERT_TRUE(before);
    EXPECT_NE(model->schemeRequestKey(), before);
    EXPECT_EQ(model->schemeRequestKey()->target, before->target);
}

} // namespace
