// The Privacy & Permissions model over the shared selection and a scripted simctl.
#include "PushPrivacyTestSupport.h"

#include <gtest/gtest.h>

namespace quorvel::test {
namespace {

using S = SimulatorPrivacyServiceType;
using A = SimulatorPrivacyAction;
using E = SimulatorPrivacyError;

TEST(PrivacyModelTest, targetIssueNamesTheFirstMissingPiece)
{
    // Each row puts a fresh fixture into one selection state and names the issue text expected for
    // it. An empty issue means the selection is a usable target.
    struct Row {
        const char* name;
        std::function<void(PrivacyModelFixture&)> arrange;
        std::optional<QString> issue;
    };
    const std::vector<Row> rows{
        {"nothingChosen", [](PrivacyModelFixture&) {}, "Choose a booted simulator."},
        {"chosenButShutDown",
         [](PrivacyModelFixture& f) {
             // The app choice is still in place when the device goes down, so the expected text
             // shows that boot state is reported ahead of anything about the app.
             f.choose(phoneUDID, notesApp);
             f.shutDown(phoneUDID);
             f.refreshDevices();
         },
         "The selected simulator is not booted."},
        {"chosenButUnknown", [](PrivacyModelFixture& f) { f.selection->selectSimulator(QStringLiteral("gone")); },
         "The selected simulator is not booted."},
        {"noApp", [](PrivacyModelFixture& f) { f.choose(phoneUDID, std::nullopt); }, "Choose an installed app."},
        {"appNotInstalled", [](PrivacyModelFixture& f) { f.choose(phoneUDID, QStringLiteral("com.example.Gone")); },
         "com.example.Gone is not installed on this simulator."},
        {"target", [](PrivacyModelFixture& f) { f.choose(tabletUDID, shopApp); }, std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A fixture per row keeps a selection made by one row from leaking into the next.
        PrivacyModelFixture f;
        f.launch();
        f.refreshDevices();
        row.arrange(f);
        const std::optional<E> issue = f.model->targetIssue();
        // The error is turned into its message while an empty optional stays empty, so one
        // comparison covers both wrong text and an unexpected issue.
        EXPECT_EQ(issue ? std::optional(issue->message()) : std::nullopt, row.issue);
        // The same expected value drives this check and the next: a target exists, and an action
        // may start, exactly when no issue is reported.
        EXPECT_EQ(f.model->currentTarget().has_value(), !row.issue);
        EXPECT_EQ(f.model->canStartAction(), !row.issue);
    }
}

TEST(PrivacyModelTest, theTargetNamesTheAppByItsDisplayNameWhenItHasOne)
{
    PrivacyModelFixture f;
    f.launchWithTarget();
    EXPECT_EQ(f.model->currentTarget(), f.target()) << "no display name: the bundle identifier";
    // This answer has to be queued before the tablet is chosen, because the name checked below
    // comes from this listing. The first target had no display name to use, so its bundle
    // identifier stood in.
    f.simulator.answers["listapps"].push_back(exitWith(
        0,
        "{ \"com.example.Notes\" = { CFBundleIdentifier = \"com.example.Notes\"; CFBundleDisplayName = \"Notes\"; "
        "ApplicationType = User; }; }\n"));
    f.choose(tabletUDID, notesApp);
    ASSERT_TRUE(f.model->currentTarget());
    EXPECT_EQ(f.model->currentTarget()->appName, QStringLiteral("Notes"));
    EXPECT_EQ(f.model->currentTarget()->simulatorName, QStringLiteral("iPad Air"));
}

TEST(PrivacyModelTest, runsOneChangeAtATimeAndClearsTheOutcomeAtOnce)
{
    PrivacyModelFixture f;
    f.launchWithTarget();
    // Completing a change first leaves an outcome behind. Without it, the empty outcome checked
    // during the next change would prove nothing.
    await(f.model->apply(A::revoke, S::photos));
    EXPECT_EQ(f.visibleOutcome(),
              "success: Revoked Photos for com.example.Notes. Requests are denied without a prompt.");

    // A deferred command stays open until completeNext, which lets the model be inspected in the
    // middle of a change.
    f.simulator.deferred = {QStringLiteral("privacy")};
    auto granting = f.model->apply(A::grant, S::location);
    EXPECT_TRUE(f.model->isBusy());
    EXPECT_FALSE(f.model->canStartAction());
    EXPECT_EQ(f.model->outcomeRecord(), std::nullopt) << "cleared before simctl runs";
    EXPECT_EQ(f.model->activityText(), QStringLiteral("Grant Location for com.example.Notes…"));
    // The count is taken with the grant already running. Both calls below are awaited while it is
    // still held open, so they must return on their own instead of queueing behind it.
    const auto callsBefore = f.simulator.calls.size();
    await(f.model->apply(A::reset, S::photos));
    await(f.model->confirmResetAll(f.target()));
    EXPECT_EQ(f.simulator.calls.size(), callsBefore) << "ignored while busy";
    // The activity still describes the location grant, so the ignored photos reset did not
    // overwrite it.
    EXPECT_EQ(f.model->activity()->service, S::location);

    // Release the held command before awaiting the grant, which cannot finish while simctl is
    // still pending.
    f.simulator.completeNext("privacy");
    await(std::move(granting));
    EXPECT_FALSE(f.model->isBusy());
    EXPECT_EQ(f.visibleOutcome(),
              "success: Granted Location to com.example.Notes. If it was running, iOS may have terminated it.");
    EXPECT_EQ(f.simulator.lastArguments(),
              QStringList({"simctl", "privacy", phoneUDID, "grant", "location", notesApp}));
}

TEST(PrivacyModelTest, allIsOnlyResetThroughTheConfirmation)
{
    PrivacyModelFixture f;
    f.launchWithTarget();
    const auto callsBefore = f.simulator.calls.size();
    // Resetting everything through apply is dropped without an outcome, whereas granting
    // everything is answered with a failure text. The unchanged call count afterwards covers both.
    await(f.model->apply(A::reset, S::all));
    EXPECT_EQ(f.model->outcomeRecord(), std::nullopt);
    await(f.model->apply(A::grant, S::all));
    EXPECT_EQ(f.visibleOutcome(), "failure: Grant isn't supported for All Permissions. Use Reset to clear it instead.");
    EXPECT_EQ(f.simulator.calls.size(), callsBefore);

    f.simulator.deferred = {QStringLiteral("privacy")};
    // The same reset does run when it comes through confirmResetAll with a target equal to the
    // current one, and reaches simctl as "reset all".
    auto resetting = f.model->confirmResetAll(f.target());
    EXPECT_EQ(f.model->activityText(), QStringLiteral("Resetting all permissions for com.example.Notes…"));
    f.simulator.completeNext("privacy");
    await(std::move(resetting));
    EXPECT_EQ(f.visibleOutcome(),
              "success: Reset all permissions for com.example.Notes. It will ask again on next use.");
    EXPECT_EQ(f.simulator.lastArguments(), QStringList({"simctl", "privacy", phoneUDID, "reset", "all", notesApp}));
}

TEST(PrivacyModelTest, resetAllChecksTheTargetAgainBeforeRunning)
{
    PrivacyModelFixture f;
    f.launchWithTarget();
    // A copy of the target as it stood when the question was asked. It must not follow the
    // selection change on the next line.
    const PrivacyTarget confirmed = f.target();
    f.choose(phoneUDID, shopApp); // while the dialog was open
    const auto callsBefore = f.simulator.calls.size();
    await(f.model->confirmResetAll(confirmed));
    EXPECT_EQ(f.simulator.calls.size(), callsBefore);
    EXPECT_EQ(f.visibleOutcome(), "none") << "recorded for the earlier app";
    // The refusal was stored against the confirmed target, and the visible outcome is filtered by
    // the current one. It therefore shows only once Notes is selected again.
    f.selection->selectApp(notesApp);
    EXPECT_EQ(f.visibleOutcome(), "info: The selection changed. Nothing was reset.");
}

TEST(PrivacyModelTest, outcomesBelongToTheirTarget)
{
    PrivacyModelFixture f;
    f.launchWithTarget();
    await(f.model->apply(A::reset, S::microphone));
    const QString shown = "success: Reset Microphone for com.example.Notes. It will ask again on next use.";
    EXPECT_EQ(f.visibleOutcome(), shown);
    f.selection->selectApp(shopApp);
    EXPECT_EQ(f.visibleOutcome(), "none");
    f.choose(tabletUDID, notesApp); // the same app elsewhere is another target
    EXPECT_EQ(f.visibleOutcome(), "none");
    f.choose(phoneUDID, notesApp);
    // Moving between targets hides an outcome without discarding it, so returning to the original
    // simulator and app brings the same text back.
    EXPECT_EQ(f.visibleOutcome(), shown);
}

TEST(PrivacyModelTest, failuresAndCancellationEndAsOutcomes)
{
    PrivacyModelFixture f;
    f.launchWithTarget();
    // The device is not shut down here. The failure comes from the scripted appinfo exit alone,
    // before a grant can succeed.
    f.simulator.answers["appinfo"].push_back(exitWith(149));
    await(f.model->apply(A::grant, S::contacts));
    EXPECT_EQ(f.visibleOutcome(), "failure: The selected simulator is not booted.");

    f.simulator.deferred = {QStringLiteral("privacy")};
    std::stop_source stop;
    auto granting = f.model->apply(A::grant, S::contacts, stop.get_token());
    // The held command is never completed in this test, so the stop request itself has to end the
    // change. The text stays undecided because simctl had already been asked.
    stop.request_stop();
    await(std::move(granting));
    EXPECT_FALSE(f.model->isBusy());
    EXPECT_EQ(f.visibleOutcome(), "info: Cancelled. The change may or may not have been applied.");
    EXPECT_EQ(f.simulator.stopsSeen, 1);
}

TEST(PrivacyModelTest, refreshTargetRestoresTheChoiceAndDropsAStalePendingReset)
{
    PrivacyModelFixture f;
    f.launchWithTarget();
    // The pending reset is set directly on the model, with no dialog. refreshTarget keeps it only
    // while it names the current target.
    f.model->setPendingReset(PendingPrivacyReset{f.target()});
    f.model->refreshTarget();
    EXPECT_TRUE(f.model->pendingReset()) << "still the current target";
    f.shutDown(phoneUDID);
    f.refreshDevices();
    f.model->refreshTarget();
    EXPECT_EQ(f.model->pendingReset(), std::nullopt);

    // Without a choice, the stored one comes back.
    PrivacyModelFixture g;
    // The second fixture launches without a choice, and the stored identifier is written only
    // after that. The selection can then come from nowhere but refreshTarget.
    g.launch();
    ASSERT_EQ(g.selection->selectedSimulatorUDID(), std::nullopt);
    g.defaults->setString(SimulatorSelectionStore::simulatorKey(), tabletUDID);
    g.model->refreshTarget();
    EXPECT_EQ(g.selection->selectedSimulatorUDID(), std::optional<QString>(tabletUDID));
}

TEST(PrivacyModelTest, successTexts)
{
    // The display name differs from the bundle identifier, so these texts also show which of the
    // two is used.
    const PrivacyTarget target{phoneUDID, "iPhone 15", notesApp, "Notes"};
    EXPECT_EQ(PrivacyPermissionsViewModel::successText(A::grant, S::motion, target),
              "Granted Motion & Fitness to Notes. If it was running, iOS may have terminated it.");
    EXPECT_EQ(PrivacyPermissionsViewModel::successText(A::revoke, S::siri, target),
              "Revoked Siri for Notes. Requests are denied without a prompt.");
    EXPECT_EQ(PrivacyPermissionsViewModel::successText(A::reset, S::photosAdd, target),
              "Reset Photos (Add Only) for Notes. It will ask again on next use.");
    // For all services the text says "all permissions" in place of a service title, though the
    // action is the same reset as above.
    EXPECT_EQ(PrivacyPermissionsViewModel::successText(A::reset, S::all, target),
              "Reset all permissions for Notes. It will ask again on next use.");
}

} // namespace
} // namespace quorvel::test
