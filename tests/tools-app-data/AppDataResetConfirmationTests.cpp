// The confirmation text of each kind of plan.
#include "AppDataTestSupport.h"

#include "tools/app-data/AppDataResetConfirmation.h"

#include <gtest/gtest.h>

using namespace quorvel;
using namespace quorvel::test;
using Kind = AppDataResetKind;

namespace {

// Closes the "Not removed" list in the three kinds of plan tested here.
const QString scope =
    "iCloud and other cloud state are not touched or verified. Other apps and other simulators are not affected.";
// Expected for a reset and for a retried install. Installing over an existing app has one shorter
// line that covers keychain, groups and permissions together.
const QString keychain = "Keychain items. The Simulator keeps them across uninstall and reinstall.";
const QString appGroups = "App Group data other apps use. It is kept while another installed app is in the same "
                          "group; the Simulator itself deletes a group's data when its last app is removed. Quorvel "
                          "never deletes it directly.";
// Holds the third place in the list when the plan doesn't reset permissions. When it does, a
// sentence about simctl privacy reset takes that place.
const QString permissionsKept = "Privacy permissions are not reset by Quorvel. The Simulator clears most on uninstall, "
                                "but not reliably: a Photos grant survived an immediate reinstall in some runs.";
// Belongs to resets alone: the tests below check that it is absent when installing over an app and
// when retrying an install.
const QString rollback =
    "There is no rollback. If the reinstall fails the app stays removed and you can retry or choose another .app.";
// Nothing is read from this path. Of the whole path, the text shows just the last component,
// Notes.app.
const QUrl chosen = QUrl::fromLocalFile("/Users/me/Build/Products/Notes.app");

// The one test that compares the entire plain text, so it also pins the layout: target, removed
// list, kept list, notes and steps, with a blank line between blocks and a bullet before each list
// entry.
TEST(AppDataResetConfirmation, ResetFromTheInstalledBuild)
{
    // Without further arguments the plan neither relaunches the app nor resets permissions, hence
    // the plain button title and the six steps that end with Verifying.
    const auto confirmation =
        AppDataResetConfirmation::make(plan(Kind::resetAppData, AppDataInstallSource::installedBuild()));
    EXPECT_EQ(confirmation.title, "Reset App Data for Notes?");
    EXPECT_EQ(confirmation.confirmButtonTitle, "Reset App Data");
    EXPECT_EQ(confirmation.target, "Notes (com.example.Notes) on iPhone 15 Pro");
    EXPECT_EQ(confirmation.plainText(),
              "Notes (com.example.Notes) on iPhone 15 Pro\n\n"
              "Removed:\n"
              "\u2022 Notes's data container: Documents, Library (Application Support, Caches, Preferences and "
              "UserDefaults, and databases such as SwiftData or Core Data stored there) and tmp.\n\n"
              "Not removed:\n\u2022 "
                  + keychain + "\n\u2022 " + appGroups + "\n\u2022 " + permissionsKept + "\n\u2022 " + scope
                  + "\n\n"
                    "Notes is reinstalled from a copy of the build installed now, taken before anything is removed.\n\n"
                  + rollback
                  + "\n\n"
                    "Steps: Preparing \u2192 Terminating \u2192 Removing app data \u2192 Verifying removal \u2192 "
                    "Reinstalling \u2192 Verifying.");
}

TEST(AppDataResetConfirmation, ResetFromAChosenAppWithRelaunchAndPermissions)
{
    // The display name is empty while the bundle identifier is set, which forces the fallback in
    // the title, the permissions line and the notes.
    SimulatorApp unnamed = userApp(notes, QString());
    // The two flags after the source are relaunch and permission reset, in that order. Here both
    // are on, and each adds a step at the end.
    const auto confirmation = AppDataResetConfirmation::make(
        plan(Kind::resetAppData, AppDataInstallSource::chosenApp(chosen), true, true, unnamed));
    // An empty display name: the bundle identifier wherever the name is used.
    EXPECT_EQ(confirmation.title, "Reset App Data for com.example.Notes?");
    EXPECT_EQ(confirmation.confirmButtonTitle, "Reset App Data & Relaunch");
    // value() returns an empty string when the list is too short, so a missing entry fails the
    // comparison and doesn't stop the program.
    EXPECT_EQ(confirmation.preserves.value(2),
              "Privacy permissions are reset for com.example.Notes afterwards (simctl privacy reset).");
    // Order matters: where the build comes from, then the rollback warning, then the relaunch. The
    // relaunch note appears only because the plan asks for it.
    EXPECT_EQ(confirmation.notes,
              (QStringList{"com.example.Notes is installed from Notes.app, checked first: it is a Simulator build "
                           "with bundle ID com.example.Notes.",
                           rollback, "com.example.Notes is launched afterwards."}));
    // Permissions are reset before the launch, so the app starts with the reset already done.
    EXPECT_EQ(confirmation.steps,
              (QStringList{"Preparing", "Terminating", "Removing app data", "Verifying removal", "Reinstalling",
                           "Verifying", "Resetting permissions", "Launching"}));
}

TEST(AppDataResetConfirmation, InstallOverRemovesNothing)
{
    const auto confirmation =
        AppDataResetConfirmation::make(plan(Kind::installOverExisting, AppDataInstallSource::chosenApp(chosen), true));
    EXPECT_EQ(confirmation.title, "Install Over Existing Notes?");
    EXPECT_EQ(confirmation.confirmButtonTitle, "Install Over & Relaunch");
    EXPECT_TRUE(confirmation.removes.isEmpty());
    // The second entry stands in for the separate keychain, App Group and permission texts of a
    // reset, as this kind doesn't uninstall the app.
    EXPECT_EQ(confirmation.preserves,
              (QStringList{"All app data: Documents, Library, UserDefaults and databases.",
                           "Keychain items, App Group data and privacy permissions.",
                           "Only the app bundle is replaced. If Notes is running it is terminated.", scope}));
    EXPECT_FALSE(confirmation.notes.contains(rollback));
    const QString text = confirmation.plainText();
    // QString::contains() is case sensitive by default, so the heading "Not removed:" in the same
    // text doesn't match. An empty list must drop its heading too.
    EXPECT_FALSE(text.contains("Removed:"));
    EXPECT_TRUE(text.startsWith("Notes (com.example.Notes) on iPhone 15 Pro\n\nNot removed:\n\u2022 All app data"));
    // The two removal steps of a reset are missing here, and Launching is last because the plan
    // relaunches.
    EXPECT_TRUE(text.endsWith("Steps: Preparing \u2192 Terminating \u2192 Reinstalling \u2192 Verifying \u2192 "
                              "Launching."));
    // The same plan without the relaunch flag, which changes the button from "Install Over &
    // Relaunch" to this title.
    EXPECT_EQ(AppDataResetConfirmation::make(plan(Kind::installOverExisting, AppDataInstallSource::chosenApp(chosen)))
                  .confirmButtonTitle,
              "Install Over Existing");
}

TEST(AppDataResetConfirmation, RetryInstall)
{
    // Relaunch off, permission reset on: the reverse of the previous test's flags.
    const auto confirmation = AppDataResetConfirmation::make(
        plan(Kind::completeInstall, AppDataInstallSource::chosenApp(chosen), false, true));
    EXPECT_EQ(confirmation.title, "Install Notes again?");
    EXPECT_EQ(confirmation.confirmButtonTitle, "Retry Install");
    EXPECT_TRUE(confirmation.removes.isEmpty());
    // The permission sentence sits between the App Group and scope texts, just where a reset
    // without permissions has its "not reset" sentence.
    EXPECT_EQ(confirmation.preserves,
              (QStringList{keychain, appGroups,
                           "Privacy permissions are reset for Notes afterwards (simctl privacy reset).", scope}));
    EXPECT_EQ(confirmation.notes.size(), 1); // the source only: no rollback, no relaunch
    // Now with relaunch on. Unlike the other two kinds, the button title stays the same.
    EXPECT_EQ(AppDataResetConfirmation::make(plan(Kind::completeInstall, AppDataInstallSource::chosenApp(chosen), true))
                  .confirmButtonTitle,
              "Retry Install");
}

TEST(AppDataResetConfirmation, AnEmptyStepListStillEndsWithTheStepsBlock)
{
    // Starts from an ordinary plan and clears only its steps, so the rest of the text is built as
    // usual.
    AppDataResetPlan empty = plan(Kind::completeInstall, AppDataInstallSource::chosenApp(chosen));
    empty.steps.clear();
    const auto confirmation = AppDataResetConfirmation::make(empty);
    EXPECT_TRUE(confirmation.steps.isEmpty());
    // Joining no steps gives an empty string between "Steps: " and the final period, which leaves
    // "Steps: ." and not a missing block.
    EXPECT_TRUE(confirmation.plainText().endsWith("\n\nSteps: ."));
}

} // namespace
