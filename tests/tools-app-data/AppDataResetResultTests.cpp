// What a run's result is called and how its outcome paragraph reads.
#include "AppDataTestSupport.h"

#include "tools/app-data/AppDataResetResult.h"

#include <gtest/gtest.h>

using namespace quorvel;
using namespace quorvel::test;
using D = AppDataResetDisposition;
using E = AppDataResetError;
using Kind = AppDataResetKind;
using Step = AppDataResetStep;

namespace {

// Source for the plans of the two install kinds. It is just a path carried in the plan; these
// tests read results and run nothing.
const QUrl chosenBuild = QUrl::fromLocalFile("/b/Notes.app");

// One row: how to build a result, and the disposition and full summary expected from it. The text
// is compared whole, so a change of wording, spacing or punctuation in the summary needs a change
// here.
struct ResultCase {
    const char* name;
    std::function<AppDataResetResult()> make;
    D disposition;
    QString summary;
};

// Fills in a result by hand, without the runner, and does not check that steps and flags fit
// together. The trailing flags are easy to mix up: true, true, false, true means data removed, app
// installed, removal not in doubt, app launched.
AppDataResetResult result(Kind kind, QList<Step> completed, std::optional<Step> failedStep,
                          std::optional<AppDataResetError> error, bool dataRemoved, bool appInstalled,
                          bool removalUnconfirmed = false, bool launched = false)
{
    AppDataResetResult result;
    // The source follows the kind: a reset works from the installed build, while the other two
    // kinds need a chosen app, as prepare demands of them.
    result.plan = plan(kind,
                       kind == Kind::resetAppData ? AppDataInstallSource::installedBuild()
                                                  : AppDataInstallSource::chosenApp(chosenBuild));
    result.completedSteps = std::move(completed);
    result.failedStep = failedStep;
    result.error = std::move(error);
    result.dataRemoved = dataRemoved;
    result.appInstalled = appInstalled;
    result.removalUnconfirmed = removalUnconfirmed;
    result.launched = launched;
    return result;
}

// The steps of a plain reset from the installed build, run to the end of verifyInstalled. Rows
// that go further append to it or name a later failed step.
const QList<Step> reinstalled{Step::validateSource, Step::stageInstalledBuild, Step::terminate,
                              Step::uninstall,      Step::verifyRemoved,       Step::install,
                              Step::verifyInstalled};

class AppDataResetResultReading : public ::testing::TestWithParam<ResultCase> { };

TEST_P(AppDataResetResultReading, DispositionAndSummary)
{
    // Disposition and summary are both derived from this one object, so a row shows that the two
    // agree about the same run.
    const AppDataResetResult r = GetParam().make();
    EXPECT_EQ(r.disposition(), GetParam().disposition);
    EXPECT_EQ(r.summary(), GetParam().summary);
}

// The install-over and complete-install success rows come in pairs that both have an empty step
// list. What turns "Installed over Notes." into "Installed over Notes and relaunched it." is
// therefore the launched flag, not a launch step among the completed ones. The name in the texts
// comes from the plan's app.
INSTANTIATE_TEST_SUITE_P(
    Rules, AppDataResetResultReading,
    ::testing::Values(
        // Without an error it succeeded, whatever the flags say.
        ResultCase{"resetSucceeded",
                   [] { return result(Kind::resetAppData, reinstalled, std::nullopt, std::nullopt, true, true); },
                   D::succeeded,
                   "Reset app data for Notes. It was reinstalled. Keychain items and shared App Group data were not "
                   "reset."},
        ResultCase{"resetSucceededAndLaunched",
                   [] {
                       return result(Kind::resetAppData, reinstalled + QList<Step>{Step::launch}, std::nullopt,
                                     std::nullopt, true, true, false, true);
                   },
                   D::succeeded,
                   "Reset app data for Notes and relaunched it. Keychain items and shared App Group data were not "
                   "reset."},
        ResultCase{"installOverSucceeded",
                   [] { return result(Kind::installOverExisting, {}, std::nullopt, std::nullopt, false, true); },
                   D::succeeded, "Installed over Notes. Its data was kept."},
        ResultCase{
            "installOverSucceededAndLaunched",
            [] { return result(Kind::installOverExisting, {}, std::nullopt, std::nullopt, false, true, false, true); },
            D::succeeded, "Installed over Notes and relaunched it. Its data was kept."},
        ResultCase{"completeInstallSucceeded",
                   [] { return result(Kind::completeInstall, {}, std::nullopt, std::nullopt, true, true); },
                   D::succeeded, "Installed Notes again."},
        ResultCase{
            "completeInstallLaunched",
            [] { return result(Kind::completeInstall, {}, std::nullopt, std::nullopt, true, true, false, true); },
            D::succeeded, "Installed Notes again. It was launched."},
        // A stopped app alone is no change.
        ResultCase{"cancelledAfterTerminate",
                   [] {
                       // terminate is both completed and the failed step: the cancel was noticed
                       // once that step had finished. The result still counts as cancelled before
                       // a change, because no data was removed and no install ran.
                       return result(Kind::resetAppData,
                                     {Step::validateSource, Step::stageInstalledBuild, Step::terminate},
                                     Step::terminate, E::OperationCancelled{}, false, true);
                   },
                   D::cancelledBeforeChange, "Cancelled before anything was removed."},
        ResultCase{"cancelledAfterRemoval",
                   [] {
                       // Once the data is gone, a cancel is no longer cancelledBeforeChange but
                       // failedAfterChange, and the summary says what was done before it says what
                       // was left out. A cancel at the launch step, further down, has a wording of
                       // its own.
                       return result(Kind::resetAppData, reinstalled, Step::resetPermissions, E::OperationCancelled{},
                                     true, true);
                   },
                   D::failedAfterChange,
                   "App data was reset and Notes was reinstalled, but permissions were not reset. Cancelled."},
        ResultCase{"uninstallFailedAppStopped",
                   [] {
                       // terminate is among the completed steps, so the summary adds that Notes
                       // was stopped. The detail "M" is put in as it stands, which gives "M No app
                       // data was removed."
                       return result(Kind::resetAppData, {Step::validateSource, Step::terminate}, Step::uninstall,
                                     E::UninstallFailure{"M"}, false, true);
                   },
                   D::failedBeforeChange, "Couldn't remove the app: M No app data was removed. Notes was stopped."},
        ResultCase{"invalidBundleSaysNothingChangedOnce",
                   [] {
                       // "Nothing was changed." has to appear a single time, whether it comes from
                       // the error's message or from the ending that the summary gives to a run
                       // without changes.
                       return result(Kind::resetAppData, {}, Step::validateSource,
                                     E::InvalidAppBundle{InvalidAppBundleReason::NotASimulatorBuild{}}, false, true);
                   },
                   D::failedBeforeChange,
                   "That .app can't be installed: it isn't built for the iOS Simulator. Nothing was changed."},
        // terminate did not finish: no "was stopped".
        ResultCase{"terminateFailed",
                   [] {
                       return result(Kind::resetAppData, {Step::validateSource}, Step::terminate,
                                     E::TerminateFailure{"busy."}, false, true);
                   },
                   D::failedBeforeChange, "Couldn't terminate the app: busy. Nothing was changed."},
        ResultCase{"completeInstallFailed",
                   [] {
                       // Just validateSource completed, yet this is failedAfterChange. A
                       // complete-install run starts with the data already removed by the run
                       // before it, so dataRemoved is true from the outset.
                       return result(Kind::completeInstall, {Step::validateSource}, Step::install,
                                     E::InstallFailure{"M"}, true, false);
                   },
                   D::failedAfterChange,
                   "App data was removed, but Notes is not installed now. Couldn't install the app: M Nothing was "
                   "rolled back."},
        ResultCase{"removalUnconfirmedWinsOverLaunch",
                   [] {
                       // removalUnconfirmed is the last but one flag. It takes over the wording
                       // even though dataRemoved and appInstalled are set and the failed step is
                       // the launch: with the removal in doubt, the summary must not claim that
                       // the app was reset.
                       return result(Kind::resetAppData, reinstalled, Step::launch, E::LaunchFailureAfterReset{"M"},
                                     true, true, true);
                   },
                   D::failedAfterChange,
                   "Couldn't launch the app: M It is unknown whether Notes and its data were removed. Refresh the app "
                   "list to see."},
        ResultCase{
            "launchCancelled",
            [] { return result(Kind::resetAppData, reinstalled, Step::launch, E::OperationCancelled{}, true, true); },
            D::failedAfterChange, "App data was reset and Notes was reinstalled; launching was cancelled."},
        ResultCase{"installOverLaunchFailed",
                   [] {
                       // No data was removed, but install is among the completed steps, and that
                       // makes the failure one after a change. The summary therefore opens with
                       // the install that did work and gives the launch error after it.
                       return result(Kind::installOverExisting,
                                     {Step::validateSource, Step::terminate, Step::install, Step::verifyInstalled},
                                     Step::launch, E::LaunchFailureAfterReset{"M"}, false, true);
                   },
                   D::failedAfterChange,
                   "Notes was installed, but it could not be launched. Couldn't launch the app: M"},
        // The finished install alone is a change.
        ResultCase{"installOverUnverified",
                   [] {
                       // Here both flags are false, so the change shows in the step list and
                       // nowhere else. Compared with the row above, appInstalled is false, and the
                       // text says that the install could not be confirmed instead of that it
                       // worked.
                       return result(
                           Kind::installOverExisting, {Step::validateSource, Step::terminate, Step::install},
                           Step::verifyInstalled,
                           E::VerificationFailure{Step::verifyInstalled, "it is not installed after the install"},
                           false, false);
                   },
                   D::failedAfterChange,
                   "The app could not be confirmed as installed: it is not installed after the install The operation "
                   "had already changed Notes, and nothing was rolled back."}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
