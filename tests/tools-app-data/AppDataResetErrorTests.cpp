// The reset errors: every case's message and the one mapping of a step's failure.
#include "TestSupport.h"

#include "tools/app-data/AppDataResetError.h"
#include "simulator/SimulatorPrivacyError.h"

#include "simulator/SimulatorAppError.h"

#include <gtest/gtest.h>

using namespace quorvel;
using E = AppDataResetError;
using Step = AppDataResetStep;
using S = SimulatorAppError;

namespace {

// One row of the message table: an error and the exact sentence shown for it.
struct MessageCase {
    // Becomes the last part of the test's name, so GoogleTest needs it to be unique in the table
    // and free of spaces and punctuation.
    const char* name;
    AppDataResetError error;
    // Written out in full and not assembled from the error, so a change of wording has to be made
    // here as well.
    QString message;
};

// Empty on purpose: it ties the parameter type to the suite, and all the data comes from the
// table.
class AppDataResetErrorMessage : public ::testing::TestWithParam<MessageCase> { };

TEST_P(AppDataResetErrorMessage, ReadsExactly)
{
    EXPECT_EQ(GetParam().error.message(), GetParam().message);
}

// Wording turns on payload as well as case. StagingFailure and TerminateFailure end with "Nothing
// was changed."; UninstallFailure and InstallFailure don't. VerificationFailure has its own
// sentence for verifyRemoved, and the other steps tried, even install, read as "could not be
// confirmed as installed". PartialReset looks at its flag first: true gives the "App data was
// removed" sentence, false names the step, and validateSource and stageInstalledBuild both read
// "preparing". LaunchFailure and LaunchFailureAfterReset share one text, so the message can't tell
// them apart. A new error case needs a row here.
INSTANTIATE_TEST_SUITE_P(
    EveryCase, AppDataResetErrorMessage,
    ::testing::Values(
        MessageCase{"systemAppUnsupported", E::SystemAppUnsupported{"com.apple.mobilesafari"},
                    "com.apple.mobilesafari is a system app. Quorvel won't reset or reinstall system apps."},
        MessageCase{"appNotInstalled", E::AppNotInstalled{"com.example.Notes"},
                    "com.example.Notes is not installed on this simulator."},
        MessageCase{"requiresNewerOS", E::InvalidAppBundle{InvalidAppBundleReason::RequiresNewerOS{"17.4"}},
                    "That .app can't be installed: it needs iOS 17.4 or later. Nothing was changed."},
        MessageCase{"notAnAppFolder", E::InvalidAppBundle{InvalidAppBundleReason::NotAnAppFolder{}},
                    "That .app can't be installed: it isn't a folder ending in .app. Nothing was changed."},
        MessageCase{"noReadableInfoPlist", E::InvalidAppBundle{InvalidAppBundleReason::NoReadableInfoPlist{}},
                    "That .app can't be installed: it has no readable Info.plist. Nothing was changed."},
        MessageCase{"noBundleIdentifier", E::InvalidAppBundle{InvalidAppBundleReason::NoBundleIdentifier{}},
                    "That .app can't be installed: its Info.plist has no bundle identifier. Nothing was changed."},
        MessageCase{"notASimulatorBuild", E::InvalidAppBundle{InvalidAppBundleReason::NotASimulatorBuild{}},
                    "That .app can't be installed: it isn't built for the iOS Simulator. Nothing was changed."},
        // The found identifier first.
        MessageCase{"bundleIdentifierMismatch", E::BundleIdentifierMismatch{"a.b", "c.d"},
                    "That .app is c.d, not a.b. Nothing was changed."},
        // A reason is inserted unchanged; the promise follows after one blank.
        MessageCase{"stagingFailure", E::StagingFailure{"No space left on device "},
                    "Couldn't prepare a copy of the installed app: No space left on device  Nothing was changed."},
        MessageCase{"terminateFailure", E::TerminateFailure{"busy."},
                    "Couldn't terminate the app: busy. Nothing was changed."},
        MessageCase{"uninstallFailure", E::UninstallFailure{"M"}, "Couldn't remove the app: M"},
        MessageCase{"installFailure", E::InstallFailure{"M"}, "Couldn't install the app: M"},
        MessageCase{"verifyRemoved", E::VerificationFailure{Step::verifyRemoved, "it is still installed"},
                    "The simulator did not remove the app: it is still installed"},
        MessageCase{"verifyInstalled", E::VerificationFailure{Step::verifyInstalled, "M"},
                    "The app could not be confirmed as installed: M"},
        MessageCase{"verificationAtAnotherStep", E::VerificationFailure{Step::install, "M"},
                    "The app could not be confirmed as installed: M"},
        MessageCase{"permissionResetFailure", E::PermissionResetFailure{"M"}, "Couldn't reset permissions: M"},
        MessageCase{"launchFailureAfterReset", E::LaunchFailureAfterReset{"M"}, "Couldn't launch the app: M"},
        MessageCase{"launchFailure", E::LaunchFailure{"M"}, "Couldn't launch the app: M"},
        MessageCase{"partialResetDataRemoved", E::PartialReset{Step::install, true},
                    "App data was removed, but reinstalling did not complete."},
        MessageCase{"partialResetAtPreparing", E::PartialReset{Step::validateSource, false},
                    "The operation stopped at preparing."},
        MessageCase{"partialResetAtStaging", E::PartialReset{Step::stageInstalledBuild, false},
                    "The operation stopped at preparing."},
        MessageCase{"partialResetAtUninstall", E::PartialReset{Step::uninstall, false},
                    "The operation stopped at removing app data."},
        MessageCase{"simulatorNotSelected", E::SimulatorNotSelected{}, "Choose a booted simulator."},
        MessageCase{"simulatorNotBooted", E::SimulatorNotBooted{}, "The selected simulator is not booted."},
        MessageCase{"appNotSelected", E::AppNotSelected{}, "Choose an installed app."},
        MessageCase{"installSourceRequired", E::InstallSourceRequired{}, "Choose the built .app to install."},
        MessageCase{"installSourceMissing", E::InstallSourceMissing{},
                    "The .app to install is missing. Nothing was changed."},
        MessageCase{"operationCancelled", E::OperationCancelled{}, "Cancelled."},
        MessageCase{"operationInProgress", E::OperationInProgress{},
                    "Another change to this simulator is in progress."},
        MessageCase{"staleTarget", E::StaleTarget{}, "The selected simulator or app changed. Nothing was changed."}),
    [](const auto& info) { return std::string(info.param.name); });

// One row of the mapping table: what the app service reported, the step that was running, and the
// reset error that must come out.
struct MappingCase {
    const char* name;
    SimulatorAppError error;
    // Decides the result only for errors without a fixed counterpart, so rows for the others may
    // name whichever step suits them.
    Step step;
    // Compared with ==, which covers the payload too, so a right case with a wrong message still
    // fails.
    AppDataResetError expected;
};

class AppDataResetErrorFromAppService : public ::testing::TestWithParam<MappingCase> { };

// "By case, then by step" is the order of precedence: an error with a meaning of its own keeps it,
// and the step is consulted for the rest.
TEST_P(AppDataResetErrorFromAppService, MapsByCaseThenByStep)
{
    EXPECT_EQ(E::from(GetParam().error, GetParam().step), GetParam().expected);
}

// Shared by a row's input and its expected value, which takes its text from message(). The row
// checks that the text is passed on, not how it reads.
const S terminateFailed = S::TerminateFailed{"com.example.Notes", "busy"};
// An error with no counterpart among the reset errors. It runs through eight steps below, so the
// step alone makes the difference between the results.
const S simctlFailed = S::SimctlFailed{1, "boom"};

// Fixed cases come first, then those split by step, then the fallback. InstallSourceInvalid shows
// the split: at validateSource it becomes InvalidAppBundle with NotAnAppFolder, at install it
// becomes InstallFailure with the service's own message. In the fallback, validateSource and
// stageInstalledBuild both give StagingFailure, and uninstall and verifyRemoved both give
// UninstallFailure. So a simctl failure while checking the removal is no VerificationFailure,
// whereas the same failure at verifyInstalled is. A new step needs a row here.
INSTANTIATE_TEST_SUITE_P(
    Cases, AppDataResetErrorFromAppService,
    ::testing::Values(
        MappingCase{"appNotInstalledStays", S::AppNotInstalled{"x.y"}, Step::launch, E::AppNotInstalled{"x.y"}},
        MappingCase{"uninstallNotAllowedIsSystemApp", S::UninstallNotAllowed{"x.y"}, Step::uninstall,
                    E::SystemAppUnsupported{"x.y"}},
        // Whatever step ran, the simulator still lists the app.
        MappingCase{"uninstallNotConfirmedAtUninstall", S::UninstallNotConfirmed{"x.y"}, Step::uninstall,
                    E::VerificationFailure{Step::verifyRemoved, "it is still installed"}},
        MappingCase{"noSimulatorSelected", S::NoSimulatorSelected{}, Step::terminate, E::SimulatorNotSelected{}},
        MappingCase{"simulatorNotBooted", S::SimulatorNotBooted{}, Step::install, E::SimulatorNotBooted{}},
        MappingCase{"cancelled", S::Cancelled{}, Step::terminate, E::OperationCancelled{}},
        MappingCase{"installSourceInvalidAtValidate", S::InstallSourceInvalid{}, Step::validateSource,
                    E::InvalidAppBundle{InvalidAppBundleReason::NotAnAppFolder{}}},
        MappingCase{"installNotAnAppBundleAtValidate", S::InstallNotAnAppBundle{}, Step::validateSource,
                    E::InvalidAppBundle{InvalidAppBundleReason::NoReadableInfoPlist{}}},
        MappingCase{"installSourceInvalidAtInstall", S::InstallSourceInvalid{}, Step::install,
                    E::InstallFailure{S(S::InstallSourceInvalid{}).message()}},
        MappingCase{"installNotAnAppBundleAtInstall", S::InstallNotAnAppBundle{}, Step::install,
                    E::InstallFailure{S(S::InstallNotAnAppBundle{}).message()}},
        // The rest by the step.
        MappingCase{"staleTargetAtTerminate", S::StaleTarget{}, Step::terminate,
                    E::TerminateFailure{S(S::StaleTarget{}).message()}},
        MappingCase{"terminateFailedAtTerminate", terminateFailed, Step::terminate,
                    E::TerminateFailure{terminateFailed.message()}},
        MappingCase{"atValidate", simctlFailed, Step::validateSource, E::StagingFailure{simctlFailed.message()}},
        MappingCase{"atStage", simctlFailed, Step::stageInstalledBuild, E::StagingFailure{simctlFailed.message()}},
        MappingCase{"atUninstall", simctlFailed, Step::uninstall, E::UninstallFailure{simctlFailed.message()}},
        MappingCase{"atVerifyRemoved", simctlFailed, Step::verifyRemoved, E::UninstallFailure{simctlFailed.message()}},
        MappingCase{"atInstall", simctlFailed, Step::install, E::InstallFailure{simctlFailed.message()}},
        MappingCase{"atVerifyInstalled", simctlFailed, Step::verifyInstalled,
                    E::VerificationFailure{Step::verifyInstalled, simctlFailed.message()}},
        MappingCase{"atResetPermissions", simctlFailed, Step::resetPermissions,
                    E::PermissionResetFailure{simctlFailed.message()}},
        MappingCase{"atLaunch", S::LaunchFailed{"x.y"}, Step::launch,
                    E::LaunchFailureAfterReset{S(S::LaunchFailed{"x.y"}).message()}}),
    [](const auto& info) { return std::string(info.param.name); });

// An error that is already a reset error passes through from() unchanged, so code that handles a
// failure can call it again without wrapping the message twice.
TEST(AppDataResetErrorFrom, KeepsItsOwnErrorsWhateverTheStep)
{
    // The app service's own StaleTarget differs: in the table above it becomes a TerminateFailure
    // at terminate.
    EXPECT_EQ(E::from(E(E::StaleTarget{}), Step::launch), E(E::StaleTarget{}));
    // By its step this would be an InstallFailure. Keeping the case preserves the message that the
    // .app is missing and nothing was changed.
    EXPECT_EQ(E::from(E(E::InstallSourceMissing{}), Step::install), E(E::InstallSourceMissing{}));
}

// Covers the two other sources of failure: plain text, such as a file error, and the privacy
// service's errors.
TEST(AppDataResetErrorFrom, TakesOtherErrorsByTheirDescription)
{
    // The step picks the case and the text goes in as it is. No period is added after "denied", so
    // the closing sentence follows after a single blank.
    EXPECT_EQ(E::fromDescription("Permission denied", Step::stageInstalledBuild).message(),
              "Couldn't prepare a copy of the installed app: Permission denied Nothing was changed.");
    // Chosen because the app service has a case of the same name, which maps to the reset error
    // AppNotInstalled. The privacy one must not.
    const SimulatorPrivacyError privacy = SimulatorPrivacyError::AppNotInstalled{"x.y"};
    // Here the step wins: the result is a PermissionResetFailure that carries the privacy error's
    // message.
    EXPECT_EQ(E::from(privacy, Step::resetPermissions), E(E::PermissionResetFailure{privacy.message()}));
}

// The mapping tests depend on this operator. If it ignored the payload, their rows would pass with
// the wrong message, identifier or step.
TEST(AppDataResetErrorEquality, ComparesCaseAndPayload)
{
    EXPECT_EQ(E(E::OperationCancelled{}), E(E::OperationCancelled{}));
    // Same case, different text.
    EXPECT_NE(E(E::InstallFailure{"a"}), E(E::InstallFailure{"b"}));
    // Same text, different case: comparing the payloads or their strings alone would call these
    // equal.
    EXPECT_NE(E(E::InstallFailure{"a"}), E(E::UninstallFailure{"a"}));
    // The difference lies two levels down, in the version inside the reason, so the comparison has
    // to reach into nested values.
    EXPECT_NE(E(E::InvalidAppBundle{InvalidAppBundleReason::RequiresNewerOS{"17"}}),
              E(E::InvalidAppBundle{InvalidAppBundleReason::RequiresNewerOS{"18"}}));
}

} // namespace
