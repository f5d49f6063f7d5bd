// The reset runner against a scripted simctl: where a run stops and what it then reports, the four
// cancellation points, the stretch that no cancel reaches, the re-checks and the staged copy.
#include "AppDataTestSupport.h"
#include "RunEventsUntil.h"

#include "tools/app-data/AppDataRecovery.h"
#include "tools/app-data/AppDataResetService.h"
#include "platform/WorkFolders.h"
#include "simulator/SimulatorPrivacyError.h"

#include <gtest/gtest.h>

using namespace quorvel;
using namespace quorvel::test;
using E = AppDataResetError;
using Kind = AppDataResetKind;
using Step = AppDataResetStep;
using Scripted = FakeAppSimctl::Scripted;

namespace {

// Runs the real service against a scripted simctl and real files in a temporary folder. A test
// scripts answers or hooks, runs a plan, then compares three things: the result, the recorded
// simctl calls and what is left below the staging root.
class AppDataRunner : public ::testing::Test {
protected:
    // Has to come first: root, files and both bundles are initialised from it in declaration
    // order. It is also destroyed last, after the members that use its folder.
    TempDir dir;
    FakeAppSimctl simctl;
    QString root = dir.filePath("staging");
    AppDataFileOperations files = AppDataFileOperations::inRoot(root);
    QString installed = writeAppBundle(dir.filePath("Bundle/Application/1/Notes.app"), notes);
    QUrl chosen = QUrl::fromLocalFile(writeAppBundle(dir.filePath("Build/Notes.app"), notes));
    // Steps as the progress callback gave them. It keeps growing over several runs within one
    // test.
    QList<Step> reported;
    // A stop source cannot be reset. After request_stop, another run in the same test would start
    // out cancelled.
    std::stop_source stop;

    void SetUp() override
    {
        // The build that staging copies from. A test that wants it missing changes this path
        // before its run.
        simctl.bundlePath = installed;
        simctl.dataPath = dir.filePath("Data/Application/1");
        QDir().mkpath(simctl.dataPath);
    }

    // Made anew for each run, so a test can replace parts of files or simctl beforehand. Both
    // services go through the same fake, which therefore records app and privacy calls in one
    // ordered list.
    AppDataResetService service()
    {
        return AppDataResetService(SimulatorAppService(simctl.closure()), SimulatorPrivacyService(simctl.closure()),
                                   files);
    }
    // Hands back the task without waiting, so that a test can cancel or look at the disk while a
    // deferred simctl call is pending. The task runs up to its first real wait at once, which is
    // why those tests can wait for a pending call before they await the result.
    QCoro::Task<AppDataResetResult> start(AppDataResetPlan plan)
    {
        return service().run(
            std::move(plan), [this](Step step) { reported << step; }, stop.get_token());
    }
    // For tests that need just the end of a run; it waits until the task has finished.
    AppDataResetResult run(AppDataResetPlan plan) { return await(start(std::move(plan))); }

    // The one staged copy left below the root, if any.
    std::optional<QUrl> stagedCopyOnDisk() const
    {
        // Whether a copy is left is judged by its folder. The bundle's path is put together from
        // the folder's name, so this is meant for at most one staged copy at a time.
        const QStringList folders = stagingFolders(root);
        if (folders.isEmpty())
            return std::nullopt;
        return QUrl::fromLocalFile(root + "/" + folders.first() + "/Notes.app");
    }
};

// Where a reset from the installed build, with both options, stops with a failure.
struct StopCase {
    const char* name;
    // A list of pairs and not a map, because one verb can need several answers, which are used up
    // in order. In a Scripted, the optional third value says whether the app is installed after
    // the call, whatever the exit code was.
    QList<std::pair<QString, Scripted>> script;
    Step failedStep;
    std::function<AppDataResetError()> error;
    QList<Step> completed;
    bool dataRemoved;
    bool removalUnconfirmed;
    bool appInstalled;
    // Kept apart from copyLeftOnDisk: when it is unknown whether the app was removed, the copy
    // stays on disk but is not offered for a retry.
    bool retryFromStagedCopy;
    bool copyLeftOnDisk;
};

// The steps that are complete in the rows that fail after staging; each of them appends what else
// was done.
const QList<Step> staged{Step::validateSource, Step::stageInstalledBuild};
const QByteArray boom = "boom";

// The runner's errors carry text, not the lower error itself. Building the expected text from the
// same error type keeps the table independent of the exact wording.
QString appError(SimulatorAppError error)
{
    return error.message();
}

class AppDataRunnerStops : public AppDataRunner, public ::testing::WithParamInterface<StopCase> { };

TEST_P(AppDataRunnerStops, ReportsWhatWasChanged)
{
    const StopCase& c = GetParam();
    // Verbs without a script get the fake's normal answer, so a row has to list just the calls
    // that should go wrong and those that come before them under the same verb.
    for (const auto& [verb, answer] : c.script)
        simctl.script(verb, answer);
    // Both options are on, so that the last two rows have a permissions step and a launch to fail
    // in.
    const AppDataResetResult result = run(plan(Kind::resetAppData, AppDataInstallSource::installedBuild(), true, true));

    ASSERT_TRUE(result.error);
    EXPECT_EQ(*result.error, c.error()) << result.error->message().toStdString();
    EXPECT_EQ(result.failedStep, c.failedStep);
    EXPECT_EQ(result.completedSteps, c.completed);
    EXPECT_EQ(result.dataRemoved, c.dataRemoved);
    EXPECT_EQ(result.removalUnconfirmed, c.removalUnconfirmed);
    EXPECT_EQ(result.appInstalled, c.appInstalled);
    EXPECT_FALSE(result.launched);
    const std::optional<QUrl> onDisk = stagedCopyOnDisk();
    EXPECT_EQ(onDisk.has_value(), c.copyLeftOnDisk);
    // Holds for both outcomes: a copy left on disk must be named in the result, and a deleted one
    // must not be.
    EXPECT_EQ(result.stagedCopy, onDisk);
    if (c.retryFromStagedCopy) {
        ASSERT_TRUE(onDisk);
        EXPECT_EQ(result.retryInstallSource, onDisk);
    } else {
        EXPECT_EQ(result.retryInstallSource, std::nullopt);
    }
}

INSTANTIATE_TEST_SUITE_P(
    ResultTable, AppDataRunnerStops,
    ::testing::Values(
        StopCase{"stageInstalledBuild",
                 {{"get_app_container", Scripted{1, boom}}},
                 Step::stageInstalledBuild,
                 [] {
                     // Asking for the installed bundle's path is part of staging, so a failing
                     // get_app_container is a staging failure and not one of validation. Nothing
                     // had been changed yet.
                     return E::StagingFailure{appError(SimulatorAppError::SimctlFailed{1, "boom"})};
                 },
                 {Step::validateSource},
                 false,
                 false,
                 true,
                 false,
                 false},
        StopCase{"terminate",
                 {{"terminate", Scripted{1, boom}}},
                 Step::terminate,
                 [] {
                     // A terminate that fails ends the run before the uninstall. It is missing
                     // from the completed steps, and the staged copy is deleted because the app is
                     // still in place.
                     return E::TerminateFailure{appError(SimulatorAppError::TerminateFailed{notes, "boom"})};
                 },
                 staged,
                 false,
                 false,
                 true,
                 false,
                 false},
        StopCase{"uninstallAppStillThere",
                 {{"uninstall", Scripted{1, boom, true}}},
                 Step::uninstall,
                 [] {
                     // The uninstall failed and the re-check still finds the app. Nothing was
                     // lost, so the copy is of no more use and is deleted.
                     return E::UninstallFailure{appError(SimulatorAppError::UninstallFailed{notes, "boom"})};
                 },
                 staged + QList<Step>{Step::terminate},
                 false,
                 false,
                 true,
                 false,
                 false},
        StopCase{"uninstallAppGone",
                 {{"uninstall", Scripted{1, boom, false}}},
                 Step::uninstall,
                 [] {
                     // The same exit code as in the row above, but the app is gone. The re-check
                     // decides here, not the exit code: the data counts as removed, and the staged
                     // copy is kept and offered for the retry.
                     return E::UninstallFailure{appError(SimulatorAppError::UninstallFailed{notes, "boom"})};
                 },
                 staged + QList<Step>{Step::terminate},
                 true,
                 false,
                 false,
                 true,
                 true},
        StopCase{"uninstallRecheckFailed",
                 {{"appinfo", Scripted{0}}, {"appinfo", Scripted{1, boom}}, {"uninstall", Scripted{1, boom}}},
                 Step::uninstall,
                 [] {
                     // The first appinfo answer lets validateSource pass, the second makes the
                     // re-check after the failed uninstall fail. Now nobody knows whether the app
                     // is there: dataRemoved stays false, appInstalled stays true, and the copy is
                     // kept in case it is needed.
                     return E::UninstallFailure{appError(SimulatorAppError::UninstallFailed{notes, "boom"})};
                 },
                 staged + QList<Step>{Step::terminate},
                 false,
                 true,
                 true,
                 false,
                 true},
        StopCase{"verifyRemovedStillInstalled",
                 {{"uninstall", Scripted{0, {}, true}}},
                 Step::verifyRemoved,
                 [] {
                     // simctl reported success but the app is still installed. uninstall stays
                     // among the completed steps, while dataRemoved follows the check and remains
                     // false.
                     return E::VerificationFailure{Step::verifyRemoved, "it is still installed"};
                 },
                 staged + QList<Step>{Step::terminate, Step::uninstall},
                 false,
                 false,
                 true,
                 false,
                 false},
        StopCase{"verifyRemovedCheckFailed",
                 {{"appinfo", Scripted{0}}, {"appinfo", Scripted{1, boom}}},
                 Step::verifyRemoved,
                 [] {
                     // Here the check itself could not be made, which is not the same as finding
                     // the app still there. It is reported as an uninstall failure with the
                     // removal unconfirmed, and the copy is kept.
                     return E::UninstallFailure{appError(SimulatorAppError::SimctlFailed{1, "boom"})};
                 },
                 staged + QList<Step>{Step::terminate, Step::uninstall},
                 false,
                 true,
                 true,
                 false,
                 true},
        StopCase{"install",
                 {{"install", Scripted{1, boom, false}}},
                 Step::install,
                 [] { return E::InstallFailure{appError(SimulatorAppError::InstallFailed{"boom"})}; },
                 staged + QList<Step>{Step::terminate, Step::uninstall, Step::verifyRemoved},
                 true,
                 false,
                 false,
                 true,
                 true},
        StopCase{"verifyInstalled",
                 {{"install", Scripted{0, {}, false}}},
                 Step::verifyInstalled,
                 [] {
                     // The install returned 0, but the app is not there afterwards. The flags
                     // match those of a failed install, since the user is in the same position:
                     // data gone, no app, one copy to install from.
                     return E::VerificationFailure{Step::verifyInstalled, "it is not installed after the install"};
                 },
                 staged + QList<Step>{Step::terminate, Step::uninstall, Step::verifyRemoved, Step::install},
                 true,
                 false,
                 false,
                 true,
                 true},
        StopCase{"resetPermissions",
                 {{"privacy", Scripted{1, boom}}},
                 Step::resetPermissions,
                 [] {
                     // The privacy service has an error type of its own, and its message is what
                     // the result carries. The app is already reinstalled and verified at this
                     // point, so the copy has been dealt with and no retry is offered.
                     return E::PermissionResetFailure{
                         SimulatorPrivacyError(SimulatorPrivacyError::ProcessFailure{1, "boom"}).message()};
                 },
                 staged
                     + QList<Step>{Step::terminate, Step::uninstall, Step::verifyRemoved, Step::install,
                                   Step::verifyInstalled},
                 true,
                 false,
                 true,
                 false,
                 false},
        StopCase{"launch",
                 {{"launch", Scripted{1, boom}}},
                 Step::launch,
                 [] { return E::LaunchFailureAfterReset{appError(SimulatorAppError::SimctlFailed{1, "boom"})}; },
                 staged
                     + QList<Step>{Step::terminate, Step::uninstall, Step::verifyRemoved, Step::install,
                                   Step::verifyInstalled, Step::resetPermissions},
                 true,
                 false,
                 true,
                 false,
                 false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AppDataRunner, ResetsReportsEveryStepAndLeavesNoCopy)
{
    const AppDataResetPlan reset = plan(Kind::resetAppData, AppDataInstallSource::installedBuild(), true, true);
    const AppDataResetResult result = run(reset);
    EXPECT_EQ(result.disposition(), AppDataResetDisposition::succeeded) << result.summary().toStdString();
    EXPECT_EQ(result.completedSteps, reset.steps);
    // With no failure, the reported and the completed steps are both the plan's list, in its
    // order.
    EXPECT_EQ(reported, reset.steps);
    EXPECT_TRUE(result.dataRemoved && result.appInstalled && result.launched && result.permissionsReset);
    EXPECT_EQ(result.retryInstallSource, std::nullopt);
    EXPECT_EQ(result.stagedCopy, std::nullopt);
    EXPECT_TRUE(stagingFolders(root).isEmpty());
    // Installed from the copy, not from the simulator's own folder.
    const QStringList install = simctl.calls[simctl.verbs().indexOf("install")].arguments;
    // Argument 1 is the verb and argument 3 the bundle's path. value() gives an empty string when
    // the index is out of range, so a call that is too short fails the check instead of crashing.
    EXPECT_TRUE(install.value(3).startsWith(root + "/Quorvel-Reset-")) << install.join(' ').toStdString();
    // The full order of calls. The bundle's path is asked for before terminate, so the copy exists
    // before anything is touched. The appinfo after uninstall confirms the removal, and install
    // waits for it. Two more follow the install before privacy and launch.
    EXPECT_EQ(simctl.verbs(),
              (QStringList{"appinfo", "get_app_container", "terminate", "uninstall", "appinfo", "install", "appinfo",
                           "appinfo", "privacy", "launch"}));
}

TEST_F(AppDataRunner, ReChecksAreNotReported)
{
    simctl.script("uninstall", Scripted{1, boom, false});
    run(plan(Kind::resetAppData, AppDataInstallSource::installedBuild()));
    // uninstall is in this list although it failed, so a step is reported when it begins.
    // verifyRemoved is not: looking again after a failure is no step of the plan.
    EXPECT_EQ(reported,
              (QList<Step>{Step::validateSource, Step::stageInstalledBuild, Step::terminate, Step::uninstall}));
    // One call from validateSource and one from the re-check after the failed uninstall.
    EXPECT_EQ(simctl.count("appinfo"), 2);
}

TEST_F(AppDataRunner, AnAppThatIsNotInstalledIsRefusedBeforeAnything)
{
    simctl.installed = false;
    const AppDataResetResult result = run(plan(Kind::resetAppData, AppDataInstallSource::installedBuild()));
    EXPECT_EQ(result.error, E(E::AppNotInstalled{notes}));
    EXPECT_EQ(result.failedStep, Step::validateSource);
    EXPECT_TRUE(result.completedSteps.isEmpty());
    // The run ends after this one question, before a copy is made or the app is stopped.
    EXPECT_EQ(simctl.verbs(), QStringList{"appinfo"});
    EXPECT_TRUE(stagingFolders(root).isEmpty());
}

TEST_F(AppDataRunner, AStagedCopyThatFailsItsCheckIsDeleted)
{
    AppDataResetPlan reset = plan(Kind::resetAppData, AppDataInstallSource::installedBuild());
    // Set on the finished plan, so that the simulator runs iOS 16.4 while the bundle asks for
    // 17.0. An installed build is checked once it has been copied, which is why the failure
    // belongs to stageInstalledBuild and the new copy has to be deleted again.
    reset.runtimeIdentifier = "com.apple.CoreSimulator.SimRuntime.iOS-16-4";
    const AppDataResetResult result = run(reset);
    EXPECT_EQ(result.error, E(E::InvalidAppBundle{InvalidAppBundleReason::RequiresNewerOS{"17.0"}}));
    EXPECT_EQ(result.failedStep, Step::stageInstalledBuild);
    EXPECT_EQ(result.completedSteps, QList<Step>{Step::validateSource});
    EXPECT_TRUE(stagingFolders(root).isEmpty());
    EXPECT_EQ(simctl.count("terminate"), 0);
}

TEST_F(AppDataRunner, AFailedCopyIsAStagingFailure)
{
    // Replaces the copying itself, so simctl answers normally and just the file operation fails.
    files.stageBundle = [](const QUrl&) -> AppDataFileOperations::StageResult {
        return std::unexpected(QStringLiteral("No space left on /private/tmp/x"));
    };
    const AppDataResetResult result = run(plan(Kind::resetAppData, AppDataInstallSource::installedBuild()));
    // Paths are taken out of the text before it reaches the result: "/private/tmp/x" turns into
    // "<path>".
    EXPECT_EQ(result.error, E(E::StagingFailure{"No space left on <path>"}));
    EXPECT_EQ(result.failedStep, Step::stageInstalledBuild);
    EXPECT_EQ(result.disposition(), AppDataResetDisposition::failedBeforeChange);
}

TEST_F(AppDataRunner, AMissingBundleFolderIsAMissingSource)
{
    // simctl still answers with this path, but there is nothing in that place. That gets an error
    // of its own and not the general staging failure.
    simctl.bundlePath = dir.filePath("Gone/Notes.app");
    const AppDataResetResult result = run(plan(Kind::resetAppData, AppDataInstallSource::installedBuild()));
    EXPECT_EQ(result.error, E(E::InstallSourceMissing{}));
    EXPECT_EQ(result.failedStep, Step::stageInstalledBuild);
}

TEST_F(AppDataRunner, AChosenAppIsCheckedAndNeverStaged)
{
    // Refused in validateSource, because a chosen bundle can be read straight away, without a
    // copy.
    const QUrl other = QUrl::fromLocalFile(writeAppBundle(dir.filePath("Other/Shop.app"), "com.example.Shop"));
    const AppDataResetResult refused = run(plan(Kind::resetAppData, AppDataInstallSource::chosenApp(other)));
    EXPECT_EQ(refused.error, E(E::BundleIdentifierMismatch{notes, "com.example.Shop"}));
    EXPECT_EQ(refused.failedStep, Step::validateSource);

    const AppDataResetResult result = run(plan(Kind::resetAppData, AppDataInstallSource::chosenApp(chosen)));
    EXPECT_EQ(result.disposition(), AppDataResetDisposition::succeeded);
    // The fake's record covers both runs of this test, so neither of them asked for the installed
    // bundle.
    EXPECT_EQ(simctl.count("get_app_container"), 0);
    // The chosen app is the user's own build. Cleaning up after a run must not delete it, unlike a
    // staged copy.
    EXPECT_TRUE(QFileInfo::exists(chosen.toLocalFile()));
    EXPECT_EQ(simctl.calls[simctl.verbs().lastIndexOf("install")].arguments.value(3), chosen.toLocalFile());
}

TEST_F(AppDataRunner, AnAppThatWasNotRunningIsStillStopped)
{
    const AppDataResetResult result = run(plan(Kind::installOverExisting, AppDataInstallSource::chosenApp(chosen)));
    EXPECT_EQ(result.disposition(), AppDataResetDisposition::succeeded);
    EXPECT_TRUE(result.completedSteps.contains(Step::terminate));
    // An install over the app keeps its data, so this stays false even after a full success.
    EXPECT_FALSE(result.dataRemoved);
}

TEST_F(AppDataRunner, AFailedInstallOverThatLeftTheAppInstalledOffersNoRetry)
{
    // The install fails but leaves the app in place. terminate had completed, yet stopping an app
    // is no change, so the result is failedBeforeChange and there is nothing to retry.
    simctl.script("install", Scripted{1, boom, true});
    const AppDataResetResult result = run(plan(Kind::installOverExisting, AppDataInstallSource::chosenApp(chosen)));
    EXPECT_EQ(result.failedStep, Step::install);
    EXPECT_FALSE(result.dataRemoved);
    EXPECT_TRUE(result.appInstalled);
    EXPECT_EQ(result.retryInstallSource, std::nullopt);
    EXPECT_EQ(result.disposition(), AppDataResetDisposition::failedBeforeChange);
}

TEST_F(AppDataRunner, AFailedInstallOverThatRemovedTheAppOffersTheChosenApp)
{
    // The same failure, but now the app is gone afterwards. Its data went with it, so dataRemoved
    // turns true in a run that has no uninstall step.
    simctl.script("install", Scripted{1, boom, false});
    const AppDataResetResult result = run(plan(Kind::installOverExisting, AppDataInstallSource::chosenApp(chosen)));
    EXPECT_EQ(result.failedStep, Step::install);
    EXPECT_TRUE(result.dataRemoved);
    EXPECT_FALSE(result.appInstalled);
    // No copy was staged in this run; the retry uses the app that the user had chosen.
    EXPECT_EQ(result.retryInstallSource, chosen);
    // Skips the install check and terminate at the start. What follows is the failed install and
    // one appinfo, the re-check that found the app gone.
    EXPECT_EQ(simctl.verbs().mid(2), (QStringList{"install", "appinfo"}));
}

TEST_F(AppDataRunner, ARetryStartsWithTheDataGoneAndDeletesTheCopyItInstalledFrom)
{
    // A reset would refuse to start like this, but for completeInstall a missing app is the normal
    // starting point.
    simctl.installed = false;
    // Staged through the same file operations as in a real run, so the copy lies below root. That
    // is how it differs from a user's own build: the plan names it as a chosen app, yet it is
    // deleted once it has been installed.
    const QUrl copy = *files.stageBundle(QUrl::fromLocalFile(installed));

    simctl.script("install", Scripted{1, boom, false});
    const AppDataResetResult failed = run(plan(Kind::completeInstall, AppDataInstallSource::chosenApp(copy)));
    EXPECT_EQ(simctl.verbs(), QStringList{"install"}); // no install check before it
    EXPECT_EQ(failed.failedStep, Step::install);
    EXPECT_TRUE(failed.dataRemoved);
    EXPECT_EQ(failed.retryInstallSource, copy);
    // The failed attempt has to leave the copy alone, or there would be nothing to install from
    // next time.
    EXPECT_TRUE(QFileInfo::exists(copy.toLocalFile()));

    // The scripted failure was used up by the first attempt, so this install succeeds and the
    // copy's folder goes.
    const AppDataResetResult retried = run(plan(Kind::completeInstall, AppDataInstallSource::chosenApp(copy)));
    EXPECT_EQ(retried.disposition(), AppDataResetDisposition::succeeded) << retried.summary().toStdString();
    EXPECT_EQ(retried.retryInstallSource, std::nullopt);
    EXPECT_TRUE(stagingFolders(root).isEmpty());
}

// The four points where a cancel is honoured.

TEST_F(AppDataRunner, CancelledAfterStagingDeletesTheCopy)
{
    // The stop is requested while staging is under way. Staging still finishes and the cancel is
    // noticed after it, so the step is in completedSteps and is the failed step as well.
    simctl.onCall = [this](const QStringList& arguments) {
        if (arguments.value(1) == "get_app_container")
            stop.request_stop();
    };
    const AppDataResetResult result = run(plan(Kind::resetAppData, AppDataInstallSource::installedBuild()));
    EXPECT_EQ(result.error, E(E::OperationCancelled{}));
    EXPECT_EQ(result.failedStep, Step::stageInstalledBuild);
    EXPECT_EQ(result.completedSteps, staged);
    EXPECT_EQ(result.disposition(), AppDataResetDisposition::cancelledBeforeChange);
    EXPECT_TRUE(stagingFolders(root).isEmpty());
    EXPECT_EQ(simctl.count("terminate"), 0);
}

TEST_F(AppDataRunner, CancelledAfterCheckingAChosenApp)
{
    // Requests the stop on the first call, which is the appinfo of validateSource. A chosen app
    // has no staging step, so its first cancellation point comes right after validation.
    simctl.onCall = [this](const QStringList&) {
        stop.request_stop();
    };
    const AppDataResetResult result = run(plan(Kind::resetAppData, AppDataInstallSource::chosenApp(chosen)));
    EXPECT_EQ(result.error, E(E::OperationCancelled{}));
    EXPECT_EQ(result.failedStep, Step::validateSource);
    EXPECT_EQ(simctl.verbs(), QStringList{"appinfo"});
}

TEST_F(AppDataRunner, CancelledAfterTerminateCountsTerminateAsDone)
{
    // The stop arrives during the call, but the fake still answers it. terminate therefore counts
    // as done, and the cancel takes effect before the uninstall.
    simctl.onCall = [this](const QStringList& arguments) {
        if (arguments.value(1) == "terminate")
            stop.request_stop();
    };
    const AppDataResetResult result = run(plan(Kind::resetAppData, AppDataInstallSource::installedBuild()));
    EXPECT_EQ(result.error, E(E::OperationCancelled{}));
    EXPECT_EQ(result.failedStep, Step::terminate);
    EXPECT_TRUE(result.completedSteps.contains(Step::terminate));
    EXPECT_EQ(result.summary(), "Cancelled before anything was removed.");
    EXPECT_EQ(simctl.count("uninstall"), 0);
    EXPECT_TRUE(stagingFolders(root).isEmpty());
}

TEST_F(AppDataRunner, ACancelDuringTerminateEndsItsChild)
{
    // A deferred call stays pending until the test completes it or a stop ends it. The stop thus
    // finds terminate still running, unlike in the test above.
    simctl.deferred = {"terminate"};
    auto running = start(plan(Kind::resetAppData, AppDataInstallSource::installedBuild()));
    WAIT_UNTIL(!simctl.pending.empty());
    stop.request_stop();
    const AppDataResetResult result = await(std::move(running));
    // The stop reached the running call itself. As terminate never finished, it is the failed step
    // without being a completed one.
    EXPECT_EQ(simctl.stopsSeen, 1);
    EXPECT_EQ(result.error, E(E::OperationCancelled{}));
    EXPECT_EQ(result.failedStep, Step::terminate);
    EXPECT_FALSE(result.completedSteps.contains(Step::terminate));
    EXPECT_TRUE(stagingFolders(root).isEmpty());
}

struct StretchCase {
    const char* name;
    bool resetPermissions;
    bool relaunch;
    std::optional<Step> failedStep; // none: the run succeeds despite the cancel
};

class AppDataRunnerStretch : public AppDataRunner, public ::testing::WithParamInterface<StretchCase> { };

TEST_P(AppDataRunnerStretch, ACancelNeverReachesTheChangingStretch)
{
    // Holds the run inside the uninstall, the first step that changes something, so the cancel
    // falls at the start of the stretch.
    simctl.deferred = {"uninstall"};
    // The plan takes relaunch before resetPermissions, while StretchCase lists them the other way
    // round. Swapping them here would exchange the meaning of the first two rows' options without
    // a compile error.
    auto running = start(plan(Kind::resetAppData, AppDataInstallSource::installedBuild(), GetParam().relaunch,
                              GetParam().resetPermissions));
    WAIT_UNTIL(!simctl.pending.empty());
    stop.request_stop();
    // The stop must not be passed on to the uninstall: ending it halfway would leave the app in an
    // unknown state.
    EXPECT_EQ(simctl.stopsSeen, 0);
    // Nothing else ends the deferred call, so without this line the await below would not return.
    ASSERT_TRUE(simctl.completeNext("uninstall"));
    const AppDataResetResult result = await(std::move(running));

    // Removal, reinstall and both checks ran to their end.
    EXPECT_TRUE(result.completedSteps.contains(Step::verifyInstalled));
    EXPECT_TRUE(result.dataRemoved);
    EXPECT_TRUE(result.appInstalled);
    EXPECT_TRUE(stagingFolders(root).isEmpty());
    // The cancel was remembered during the stretch and takes effect before the first optional
    // step, so neither of them reaches simctl.
    EXPECT_EQ(simctl.count("privacy"), 0);
    EXPECT_EQ(simctl.count("launch"), 0);
    // The failed step is the one that would have come next. Without options no cancellation point
    // follows the stretch, so the late cancel has no effect and the run succeeds.
    if (GetParam().failedStep) {
        EXPECT_EQ(result.error, E(E::OperationCancelled{}));
        EXPECT_EQ(result.failedStep, GetParam().failedStep);
        EXPECT_EQ(result.disposition(), AppDataResetDisposition::failedAfterChange);
    } else {
        EXPECT_EQ(result.disposition(), AppDataResetDisposition::succeeded);
    }
}

// From the uninstall on, the staged copy is the one build to install the app again from: it is kept
// past a crash, with its plan, and a launch's clean-up leaves it alone.
TEST_F(AppDataRunner, TheStagedCopyIsKeptPastACrashOnceTheAppMayGo)
{
    // Stops the run at the moment when the copy matters most: the uninstall has been started and
    // its outcome is not known.
    simctl.deferred = {"uninstall"};
    const AppDataResetPlan reset = plan(Kind::resetAppData, AppDataInstallSource::installedBuild(), true);
    auto running = start(reset);
    WAIT_UNTIL(!simctl.pending.empty());
    const std::optional<QUrl> copy = stagedCopyOnDisk();
    ASSERT_TRUE(copy);
    // The folder around the bundle, which also holds the note; the note is not put inside the app.
    const QString folder = QFileInfo(copy->toLocalFile()).absolutePath();
    EXPECT_TRUE(QFileInfo(folder + "/.kept").isFile());
    // Reads the note back the way a recovery would. It has to give the simulator, the app and the
    // relaunch choice, which a later install needs when this run's memory is gone.
    const auto kept = AppDataRecovery::planOfNote(readFile(folder + "/.kept"));
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->simulatorUDID, reset.simulatorUDID);
    EXPECT_EQ(kept->app.bundleIdentifier, reset.app.bundleIdentifier);
    EXPECT_EQ(kept->relaunch, true);
    // This run holds it; had it crashed, the clean-up would have left it where it is.
    WorkFolders::removeAbandoned(root);
    EXPECT_TRUE(QFileInfo(copy->toLocalFile()).isDir());

    // Lets the run go on to its normal end, where the installed app makes both the copy and its
    // note unnecessary.
    ASSERT_TRUE(simctl.completeNext("uninstall"));
    const AppDataResetResult result = await(std::move(running));
    EXPECT_EQ(result.disposition(), AppDataResetDisposition::succeeded);
    EXPECT_TRUE(stagingFolders(root).isEmpty()) << "done with, it goes";
}

// Values are name, resetPermissions, relaunch and the expected failed step. With permissions off
// and relaunch on, the launch is the first step after the stretch and so the one that is
// cancelled.
INSTANTIATE_TEST_SUITE_P(CancellationPoints, AppDataRunnerStretch,
                         ::testing::Values(StretchCase{"beforeResetPermissions", true, true, Step::resetPermissions},
                                           StretchCase{"beforeLaunch", false, true, Step::launch},
                                           StretchCase{"neitherFollows", false, false, std::nullopt}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
