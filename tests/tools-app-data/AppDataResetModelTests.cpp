// The App Data tool's model over the real shared selection and a scripted simulator: the target,
// plans and their confirmation, runs through the gate with progress and a bounded cancel, the Retry
// Install offer, relaunch, the container lookups and the staged copies that must not outlive it.
#include "AppDataModelTestSupport.h"

#include "platform/FileManagerReveal.h"

#include <gtest/gtest.h>

#include <QFileInfo>

using namespace quorvel;
using namespace quorvel::test;
using E = AppDataResetError;
using Kind = AppDataResetKind;
using Step = AppDataResetStep;

namespace {

// Each test scripts the fake simulator in living, calls the model, awaits the task it returns and
// then reads the outcome back from the model. Answers pushed to living.answers are used in order,
// once each, and after them the fake's normal answer returns. A verb listed in living.deferred is
// held in living.pending until completeNext or a cancel ends it, which lets a test look at the
// model in the middle of a run.
class AppDataModel : public ::testing::Test, protected AppDataModelFixture {
protected:
    void SetUp() override
    {
        start();
        choose(phone, notes);
        // A fatal failure in SetUp skips the test body. The tests count on that when they read the
        // target or the pending plan without checking it first.
        ASSERT_TRUE(model->currentTarget());
    }

    // Requests a reset and confirms the plan the way the panel does.
    void resetAndConfirm(bool relaunch = false)
    {
        model->requestReset(relaunch);
        // ASSERT_TRUE returns from this helper only, so the calling test goes on to its own
        // expectations even when no plan was prepared.
        ASSERT_TRUE(model->pendingPlan());
        // The plan is copied before the pending one is cleared. A reference into the model would
        // dangle once setPendingPlan(std::nullopt) has run.
        const AppDataResetPlan plan = *model->pendingPlan();
        model->setPendingPlan(std::nullopt);
        await(model->confirm(plan));
    }

    // Gives the finished run's result for what is selected now. It is empty when there is no
    // outcome, when the outcome is of another kind such as Failure or Info, and when the outcome
    // belongs to another simulator, so a test that changes the selection must choose the right
    // simulator again before asking.
    std::optional<AppDataResetResult> shownResult() const
    {
        const auto outcome = model->currentOutcome();
        if (!outcome || !outcome->as<AppDataOutcome::Result>())
            return std::nullopt;
        return outcome->as<AppDataOutcome::Result>()->result;
    }
};

TEST_F(AppDataModel, DerivesTheTargetFromTheSelection)
{
    const auto target = model->currentTarget();
    EXPECT_EQ(target->simulatorUDID, phone);
    EXPECT_EQ(target->simulatorName, "iPhone 15");
    EXPECT_EQ(target->runtimeIdentifier, runtime17);
    EXPECT_EQ(target->app.bundleIdentifier, notes);
    EXPECT_TRUE(model->canStartOperation());
    EXPECT_TRUE(model->canResetTarget());
    EXPECT_EQ(model->systemAppNotice(), std::nullopt);

    // The selection takes an identifier that is not in the listing. The target is then missing
    // because the app is not installed, and the error carries that identifier.
    selection->selectApp("com.example.Gone");
    EXPECT_EQ(model->targetIssue(), E(E::AppNotInstalled{"com.example.Gone"}));
    selection->selectApp(std::nullopt);
    EXPECT_EQ(model->targetIssue(), E(E::AppNotSelected{}));
    // No app is selected at this point either, yet the issue reported next is the simulator's: the
    // simulator is checked before the app. The new state reaches the model only through the
    // refresh.
    living.devices[0].state = "Shutdown";
    await(discovery->refresh());
    EXPECT_EQ(model->targetIssue(), E(E::SimulatorNotBooted{}));
    selection->selectSimulator(std::nullopt);
    EXPECT_EQ(model->targetIssue(), E(E::SimulatorNotSelected{}));
    EXPECT_FALSE(model->canStartOperation());
    EXPECT_FALSE(model->canResetTarget());
    EXPECT_EQ(model->systemAppNotice(), std::nullopt);
}

TEST_F(AppDataModel, ASystemAppCanBeRelaunchedButNotReset)
{
    // The listing holds a single app whose ApplicationType is System. That type, read from the
    // listing, is what separates a target that can be reset from one that can only be relaunched.
    living.answers["listapps"].push_back(exitWith(
        0,
        "{ \"com.apple.Preferences\" = { CFBundleIdentifier = \"com.apple.Preferences\"; ApplicationType = System; "
        "}; }\n"));
    // The listing has to be read again before the app is selected, or the model would report it as
    // not installed.
    relist();
    selection->selectApp("com.apple.Preferences");
    ASSERT_TRUE(model->currentTarget());
    EXPECT_TRUE(model->canStartOperation());
    EXPECT_FALSE(model->canResetTarget());
    EXPECT_EQ(model->systemAppNotice(), "System apps can't be reset or reinstalled.");
}

TEST_F(AppDataModel, ARequestPreparesThePlanWithTheOptions)
{
    model->setAlsoResetPermissions(true);
    model->requestReset(true);
    // This is a copy, so it still holds the first request's id after the second request has
    // replaced the pending plan.
    const auto plan = model->pendingPlan();
    ASSERT_TRUE(plan);
    EXPECT_EQ(plan->kind, Kind::resetAppData);
    EXPECT_EQ(plan->source, AppDataInstallSource::installedBuild());
    EXPECT_TRUE(plan->relaunch);
    EXPECT_TRUE(plan->resetPermissions);

    // A new request replaces the plan waiting for confirmation.
    model->requestReset(false);
    EXPECT_NE(model->pendingPlan()->id, plan->id);

    // With the toggle on but nothing chosen, the installed build it is.
    model->setReinstallFromChosenApp(true);
    model->requestReset(false);
    EXPECT_EQ(model->pendingPlan()->source, AppDataInstallSource::installedBuild());
}

TEST_F(AppDataModel, AChosenAppBecomesTheSourceAndIsForgottenForAnotherApp)
{
    const QUrl other = QUrl::fromLocalFile(writeAppBundle(folder.filePath("Build/Shop.app"), shop));
    // A bundle with another identifier is turned down as a whole: no source is kept and the toggle
    // stays off. The error names the expected identifier first and the one found second, here
    // notes and then shop.
    model->chooseApp(other);
    EXPECT_EQ(model->chosenSource(), std::nullopt);
    EXPECT_FALSE(model->reinstallFromChosenApp());
    EXPECT_EQ(model->currentOutcome(),
              (AppDataOutcome{AppDataOutcome::Failure{E::BundleIdentifierMismatch{notes, shop}}}));

    const QUrl built = QUrl::fromLocalFile(writeAppBundle(folder.filePath("Build/Notes.app"), notes));
    model->chooseApp(built);
    // The choice is stored together with the simulator and the app it was made for. That is how
    // the model can tell later that it no longer fits the selection.
    EXPECT_EQ(model->chosenSource(), (ChosenInstallSource{built, phone, notes}));
    EXPECT_TRUE(model->reinstallFromChosenApp());
    EXPECT_EQ(model->currentOutcome(), std::nullopt); // the failure is cleared
    model->requestReset(false);
    EXPECT_EQ(model->pendingPlan()->source, AppDataInstallSource::chosenApp(built));

    // Another app: the plan and the choice go; back to Notes, the choice stays gone.
    selection->selectApp(shop);
    // There is no panel in this test, so the test itself tells the model to compare its plan and
    // its choice with the new selection.
    model->syncWithSelection();
    EXPECT_EQ(model->pendingPlan(), std::nullopt);
    EXPECT_EQ(model->chosenSource(), std::nullopt);
    EXPECT_FALSE(model->reinstallFromChosenApp());
    selection->selectApp(notes);
    model->syncWithSelection();
    EXPECT_EQ(model->chosenSource(), std::nullopt);
}

TEST_F(AppDataModel, AFailedPreparationBecomesTheOutcome)
{
    // Nothing was ever written at this path. The missing source is found while the plan is being
    // prepared, so there is no plan to confirm and the error goes straight to the outcome.
    const QUrl missing = QUrl::fromLocalFile(folder.filePath("Gone/Notes.app"));
    model->installOverExisting(missing);
    EXPECT_EQ(model->pendingPlan(), std::nullopt);
    EXPECT_EQ(model->currentOutcome(), AppDataOutcome{AppDataOutcome::Failure{E::InstallSourceMissing{}}});
}

TEST_F(AppDataModel, ResetRunsThroughTheGateAndReportsItsResult)
{
    // Each entry is the step and whether Cancel was possible when the activity changed. The change
    // that ends the run has no activity and adds no entry.
    QList<std::pair<std::optional<Step>, bool>> progress;
    QObject::connect(model.get(), &AppDataResetViewModel::activityChanged, model.get(), [&] {
        if (const auto& activity = model->activity())
            progress << std::make_pair(activity->step, activity->canCancel);
    });
    // Looks at the gate while the uninstall call is being made, because by the time the run has
    // ended the simulator has been released. If no uninstall came, this check would pass unseen;
    // the uninstall step expected in progress below rules that out.
    living.onCall = [this](const QStringList& arguments) {
        if (arguments.value(1) == "uninstall") {
            EXPECT_EQ(gate.holders().value(phone), "app-data");
        }
    };
    resetAndConfirm(true);

    // Cancellable until the app is being replaced, never again after.
    EXPECT_EQ(progress.first(), std::make_pair(std::optional<Step>(), true));
    EXPECT_TRUE(progress.contains(std::make_pair(std::optional<Step>(Step::terminate), true)));
    EXPECT_TRUE(progress.contains(std::make_pair(std::optional<Step>(Step::uninstall), false)));
    EXPECT_TRUE(progress.contains(std::make_pair(std::optional<Step>(Step::launch), false)));
    EXPECT_EQ(model->activity(), std::nullopt);
    // With nothing running there is nothing to cancel, and the return value says so.
    EXPECT_FALSE(model->cancelCurrent());
    EXPECT_TRUE(gate.holders().isEmpty());
    // One reset removes and installs the app but announces the changed listing once.
    EXPECT_EQ(appsChanged, 1);
    const auto result = shownResult();
    ASSERT_TRUE(result);
    EXPECT_EQ(result->summary(),
              "Reset app data for com.example.Notes and relaunched it. Keychain items and shared App Group data "
              "were not reset.");
    EXPECT_EQ(model->recovery(), std::nullopt);
    // The copy of the build was needed only for the reinstall, so a run that succeeds leaves no
    // staging folder behind.
    EXPECT_TRUE(stagingFolders(stagingRoot).isEmpty());
}

TEST_F(AppDataModel, APlanForAnotherSelectionRunsNothing)
{
    model->requestReset(false);
    const AppDataResetPlan plan = *model->pendingPlan();
    model->setPendingPlan(std::nullopt);
    // The same app on another simulator is another target.
    choose(tablet, notes);
    // confirm compares the plan with the selection again. The plan was made for the phone and the
    // tablet is selected now, so it stops before any uninstall is issued.
    await(model->confirm(plan));
    EXPECT_EQ(living.count("uninstall"), 0);
    // The failure is filed under the plan's simulator and app, not under the selected ones.
    // outcomeRecord shows it whatever is selected, while currentOutcome shows it only after the
    // phone is chosen again.
    EXPECT_EQ(model->outcomeRecord(),
              (AppDataOutcomeRecord{phone, notes, AppDataOutcome{AppDataOutcome::Failure{E::StaleTarget{}}}}));
    choose(phone, notes);
    EXPECT_EQ(model->currentOutcome(), AppDataOutcome{AppDataOutcome::Failure{E::StaleTarget{}}});
}

TEST_F(AppDataModel, AHeldSimulatorIsRefusedAtOnce)
{
    // Another holder takes the simulator first. The reset must fail at once instead of waiting for
    // the gate, since nothing in this test ever releases it.
    ASSERT_TRUE(gate.acquire(phone, "apps"));
    resetAndConfirm();
    EXPECT_EQ(model->currentOutcome(), AppDataOutcome{AppDataOutcome::Failure{E::OperationInProgress{}}});
    // A refused run must not release a hold it never got: the first holder is still registered.
    EXPECT_EQ(gate.holders().value(phone), "apps");
    EXPECT_EQ(living.count("terminate"), 0);
    EXPECT_EQ(model->activity(), std::nullopt);
}

TEST_F(AppDataModel, CancelIsOfferedOnlyUntilTheAppIsBeingReplaced)
{
    living.deferred = {"terminate"};
    model->requestReset(false);
    const AppDataResetPlan plan = *model->pendingPlan();
    // The task is kept instead of awaited, because the terminate call is held and awaiting it here
    // would block the test.
    auto running = model->confirm(plan);
    WAIT_UNTIL(living.pending.size() == 1);
    EXPECT_EQ(model->activity()->step, Step::terminate);
    EXPECT_EQ(model->activity()->title(), QStringLiteral("Terminating com.example.Notes") + QChar(0x2026));
    // Closing the panel cancels a run that can still be cancelled. The held terminate is stopped
    // and the uninstall is never reached.
    model->panelDidDisappear();
    await(std::move(running));
    EXPECT_EQ(living.count("uninstall"), 0);
    EXPECT_EQ(shownResult()->summary(), "Cancelled before anything was removed.");

    // The assignment replaces the earlier set, so terminate is answered at once again and the
    // second run gets as far as the uninstall.
    living.deferred = {"uninstall"};
    model->requestReset(false);
    auto second = model->confirm(*model->pendingPlan());
    WAIT_UNTIL(living.count("uninstall") == 1);
    EXPECT_FALSE(model->activity()->canCancel);
    // Neither an explicit cancel nor closing the panel may stop the uninstall. Cut short there,
    // the app could be left removed with nothing put back. The count of stopped calls therefore
    // stays at the one from the first run.
    model->cancelActivity();
    model->panelDidDisappear();
    EXPECT_EQ(living.stopsSeen, 1); // the terminate of the first run only
    // Confirming again while it runs does nothing.
    await(model->confirm(plan));
    EXPECT_EQ(living.count("uninstall"), 1);
    // The held call is completed by hand, so the test also takes the app off the fake's list.
    // Lookups made after the uninstall then find it gone, and the reinstall can follow.
    living.appsByUDID[phone].removeAll(notes);
    living.completeNext("uninstall", exitWith(0));
    await(std::move(second));
    EXPECT_EQ(shownResult()->disposition(), AppDataResetDisposition::succeeded);
}

TEST_F(AppDataModel, AFailedReinstallOffersRetryInstall)
{
    // Only the first install fails. The retry further down gets the fake's normal answer and
    // succeeds.
    living.answers["install"].push_back(exitWith(1, {}, "install failed"));
    model->setAlsoResetPermissions(true);
    resetAndConfirm(true);
    const auto recovery = model->recovery();
    ASSERT_TRUE(recovery);
    // The offer points at the staged copy, because the installed build it was made from went with
    // the uninstall.
    EXPECT_TRUE(recovery->source.toLocalFile().startsWith(stagingRoot + "/Quorvel-Reset-"));
    EXPECT_TRUE(QFileInfo::exists(recovery->source.toLocalFile()));
    EXPECT_EQ(shownResult()->disposition(), AppDataResetDisposition::failedAfterChange);

    // The app is gone from the listing; its offer and outcome stay on this simulator whatever is
    // selected, and hide on another.
    EXPECT_FALSE(model->currentTarget());
    selection->selectApp(shop);
    EXPECT_EQ(model->currentRecovery(), recovery);
    EXPECT_TRUE(shownResult());
    choose(tablet, notes);
    EXPECT_EQ(model->currentRecovery(), std::nullopt);
    EXPECT_EQ(model->currentOutcome(), std::nullopt);
    // The offer also shows with no app selected at all. The assertion is fatal because the lines
    // after it read through the offer.
    choose(phone, std::nullopt);
    ASSERT_EQ(model->currentRecovery(), recovery);

    // A retry runs at once, without a confirmation, with the first plan's options.
    const int callsBefore = int(living.calls.size());
    await(model->retryInstall(recovery->plan, recovery->source));
    EXPECT_EQ(model->pendingPlan(), std::nullopt);
    QStringList verbs;
    for (auto it = living.calls.begin() + callsBefore; it != living.calls.end(); ++it)
        verbs << it->arguments.value(1);
    // The order matters: the install is checked before permissions are reset, and both come before
    // the launch. There is no terminate or uninstall, as the app is already gone, and privacy and
    // launch appear because the first plan asked for them.
    EXPECT_EQ(verbs, (QStringList{"install", "appinfo", "appinfo", "privacy", "launch", "listapps"}));
    EXPECT_EQ(model->recovery(), std::nullopt);
    EXPECT_TRUE(stagingFolders(stagingRoot).isEmpty());
    EXPECT_EQ(model->outcomeRecord()->outcome.as<AppDataOutcome::Result>()->result.summary(),
              "Installed com.example.Notes again. It was launched.");
}

TEST_F(AppDataModel, AnOfferThatGoesTakesItsCopyAlong)
{
    living.answers["install"].push_back(exitWith(1, {}, "install failed"));
    resetAndConfirm();
    // The address is copied out now, since the model's offer is replaced by the retry below.
    const QUrl staged = model->recovery()->source;

    // Retried from a .app of the user's that fails as well: the new offer is that .app.
    const QUrl built = QUrl::fromLocalFile(writeAppBundle(folder.filePath("Build/Notes.app"), notes));
    living.answers["install"].push_back(exitWith(1, {}, "install failed"));
    await(model->retryInstall(model->recovery()->plan, built));
    EXPECT_EQ(model->recovery()->source, built);
    // Once the offer points at the user's .app, nothing refers to the staged copy any more, so it
    // is deleted.
    EXPECT_FALSE(QFileInfo::exists(staged.toLocalFile()));

    // Dismissed: the user's .app stays on disk.
    model->discardRecoveryCopy();
    EXPECT_EQ(model->recovery(), std::nullopt);
    EXPECT_TRUE(QFileInfo::exists(built.toLocalFile()));
}

TEST_F(AppDataModel, ACopyWhoseRemovalIsInDoubtGoesAtQuit)
{
    // The uninstall fails and the check after it fails too: no offer, but the copy stays for now.
    living.answers["uninstall"].push_back(exitWith(1, {}, "uninstall failed"));
    // The two appinfo answers are used in order: the first lookup succeeds, and the one made after
    // the failed uninstall does not. The model then cannot tell whether the app is still there.
    living.answers["appinfo"].push_back(exitWith(0));
    living.answers["appinfo"].push_back(exitWith(1, {}, "appinfo failed"));
    resetAndConfirm();
    EXPECT_EQ(model->recovery(), std::nullopt);
    EXPECT_TRUE(shownResult()->removalUnconfirmed);
    ASSERT_EQ(stagingFolders(stagingRoot).size(), 1);
    // The copy is remembered as a stray. It may be the only build left if the app did go, so it is
    // not deleted with the end of the run.
    EXPECT_EQ(model->strayStagedCopies().size(), 1);

    // There is no offer to discard here; the same call also removes the strays.
    model->discardRecoveryCopy();
    EXPECT_TRUE(stagingFolders(stagingRoot).isEmpty());
    EXPECT_TRUE(model->strayStagedCopies().isEmpty());
}

TEST_F(AppDataModel, NothingIsDiscardedWhileARunIsInProgress)
{
    living.answers["install"].push_back(exitWith(1, {}, "install failed"));
    resetAndConfirm();
    const auto recovery = model->recovery();
    // Holds the retry inside its install, at the moment the staged copy is the source being
    // installed. Discarding the copy now would pull it away from under the running call.
    living.deferred = {"install"};
    auto retrying = model->retryInstall(recovery->plan, recovery->source);
    WAIT_UNTIL(!living.pending.empty());
    model->discardRecoveryCopy();
    EXPECT_EQ(model->recovery(), recovery);
    EXPECT_TRUE(QFileInfo::exists(recovery->source.toLocalFile()));
    // The app is put back on the list before the held install completes, so that the check after
    // it finds the app installed.
    living.appsByUDID[phone] << notes;
    living.completeNext("install", exitWith(0));
    await(std::move(retrying));
    EXPECT_EQ(model->recovery(), std::nullopt);
}

TEST_F(AppDataModel, AnotherAppsSuccessKeepsTheOffer)
{
    living.answers["install"].push_back(exitWith(1, {}, "install failed"));
    resetAndConfirm();
    const auto recovery = model->recovery();
    ASSERT_TRUE(recovery);
    choose(phone, shop);
    resetAndConfirm();
    EXPECT_EQ(shownResult()->disposition(), AppDataResetDisposition::succeeded);
    // A success clears the offer of the app that was installed. The offer here is for Notes and
    // the reset was for Shop, so both the offer and its copy stay.
    EXPECT_EQ(model->recovery(), recovery);
    EXPECT_TRUE(QFileInfo::exists(recovery->source.toLocalFile()));
}

TEST_F(AppDataModel, AFailureBeforeRemovalKeepsAnEarlierOffer)
{
    living.answers["install"].push_back(exitWith(1, {}, "install failed"));
    resetAndConfirm();
    const auto recovery = model->recovery();
    // Notes comes back to the listing without the model's help, which makes it a target again
    // while its offer still stands.
    living.appsByUDID[phone] << notes;
    relist();
    selection->selectApp(notes);
    // A failed terminate ends the run before anything is removed, so this run has no offer of its
    // own and must leave the earlier one alone.
    living.answers["terminate"].push_back(exitWith(1, {}, "busy"));
    resetAndConfirm();
    EXPECT_EQ(shownResult()->disposition(), AppDataResetDisposition::failedBeforeChange);
    EXPECT_EQ(model->recovery(), recovery);
}

TEST_F(AppDataModel, RelaunchTerminatesThenLaunches)
{
    await(model->relaunchApp());
    EXPECT_EQ(model->currentOutcome(),
              AppDataOutcome{AppDataOutcome::Success{"Relaunched com.example.Notes (pid 777)"}});
    EXPECT_EQ(living.count("terminate"), 1);
    // A relaunch installs and removes nothing, so no change of the listing is announced.
    EXPECT_EQ(appsChanged, 0);
    EXPECT_TRUE(gate.holders().isEmpty());

    living.answers["launch"].push_back(exitWith(4));
    await(model->relaunchApp());
    EXPECT_EQ(model->currentOutcome(),
              AppDataOutcome{AppDataOutcome::Failure{
                  E::LaunchFailure{SimulatorAppError(SimulatorAppError::LaunchFailed{notes}).message()}}});

    living.deferred = {"launch"};
    auto relaunching = model->relaunchApp();
    WAIT_UNTIL(!living.pending.empty());
    EXPECT_EQ(model->activity()->title(), QStringLiteral("Launching com.example.Notes") + QChar(0x2026));
    // Unlike the launch step of a reset, the launch of a plain relaunch can be cancelled: no app
    // has been removed that would have to be put back.
    EXPECT_TRUE(model->activity()->canCancel);
    model->panelDidDisappear();
    await(std::move(relaunching));
    EXPECT_EQ(model->currentOutcome(), AppDataOutcome{AppDataOutcome::Info{"Cancelled."}});
}

TEST_F(AppDataModel, ARevealThatShowsNothingIsSaid)
{
    await(model->revealDataContainer());
    ASSERT_EQ(revealed.size(), 1);
    EXPECT_EQ(model->currentOutcome(), std::nullopt);
    // Another tool's reveal is not this panel's to tell.
    emit RevealProblems::shared().failed(QStringLiteral("/elsewhere/Other"), RevealProblems::message("/elsewhere/Other"));
    EXPECT_EQ(model->currentOutcome(), std::nullopt);
    emit RevealProblems::shared().failed(revealed.front(), RevealProblems::message(revealed.front()));
    EXPECT_EQ(model->currentOutcome(),
              AppDataOutcome{AppDataOutcome::Info{RevealProblems::message(revealed.front())}});
    EXPECT_TRUE(RevealProblems::message(revealed.front()).contains(living.containerRoot + "/" + phone))
        << "names the folder to look in";
}

TEST_F(AppDataModel, BrowseSandboxOpensTheAppOnceItsContainerIsFound)
{
    await(model->openDataContainerInSandbox());
    EXPECT_EQ(opened, QStringList{notes});
    EXPECT_EQ(model->currentOutcome(), std::nullopt);

    // The lookup exits with 0 but prints (null) instead of a path. That counts as having no
    // container and is told as Info, not as a failure.
    living.answers["get_app_container"].push_back(exitWith(0, "(null)\n"));
    await(model->openDataContainerInSandbox());
    EXPECT_EQ(model->currentOutcome(),
              AppDataOutcome{AppDataOutcome::Info{"com.example.Notes has no data container."}});
    EXPECT_EQ(opened.size(), 1);

    living.deferred = {"get_app_container"};
    auto locating = model->openDataContainerInSandbox();
    WAIT_UNTIL(!living.pending.empty());
    EXPECT_EQ(model->activity()->title(), QStringLiteral("Locating com.example.Notes") + QChar(0x2026));
    // Another app chosen meanwhile: the sandbox is not opened.
    selection->selectApp(shop);
    // The container is found after the selection has moved to Shop. Opening the sandbox now would
    // show an app the person is no longer looking at, so the model reports a stale target under
    // Notes instead.
    living.completeNext("get_app_container");
    await(std::move(locating));
    EXPECT_EQ(opened.size(), 1);
    selection->selectApp(notes);
    EXPECT_EQ(model->currentOutcome(), AppDataOutcome{AppDataOutcome::Failure{E::StaleTarget{}}});
}

TEST_F(AppDataModel, RevealContainerShowsTheFolderUnlessCancelled)
{
    await(model->revealDataContainer());
    EXPECT_EQ(revealed, QStringList{living.containerRoot + "/" + phone + "/" + notes});

    living.deferred = {"get_app_container"};
    auto locating = model->revealDataContainer();
    WAIT_UNTIL(!living.pending.empty());
    // A lookup can be cancelled through the model, and the folder that might have come back is not
    // shown: the count stays at the one reveal from before.
    model->cancelActivity();
    await(std::move(locating));
    EXPECT_EQ(revealed.size(), 1);
    EXPECT_EQ(model->currentOutcome(), AppDataOutcome{AppDataOutcome::Info{"Cancelled."}});
}

} // namespace
