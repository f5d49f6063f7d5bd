// Plans: the step rule, the preparation checks and the Retry Install plan.
#include "AppDataTestSupport.h"

#include "tools/app-data/AppDataResetPlan.h"

#include <gtest/gtest.h>

using namespace quorvel;
using namespace quorvel::test;
using E = AppDataResetError;
using Kind = AppDataResetKind;
using Step = AppDataResetStep;

namespace {

// One row of the step table: the inputs for stepsFor and the exact step list it must give. With
// chosen true the source is a picked .app, otherwise the installed build. The name ends up in the
// test's name, so it has to be unique within the table and hold just letters, digits and
// underscores.
struct StepCase {
    const char* name;
    Kind kind;
    bool chosen;
    bool relaunch;
    bool resetPermissions;
    QList<Step> steps;
};

class AppDataResetPlanSteps : public ::testing::TestWithParam<StepCase> { };

TEST_P(AppDataResetPlanSteps, FollowTheKindSourceAndOptions)
{
    const StepCase& c = GetParam();
    // The path is made up. The expected list depends on which sort of source is passed, so no
    // bundle has to exist for these rows.
    const AppDataInstallSource source = c.chosen ? AppDataInstallSource::chosenApp(QUrl::fromLocalFile("/x/Notes.app"))
                                                 : AppDataInstallSource::installedBuild();
    // QList compares length and order as well as content, so a step that is missing, added or
    // moved fails the row.
    EXPECT_EQ(AppDataResetPlan::stepsFor(c.kind, source, c.relaunch, c.resetPermissions), c.steps);
}

// Staging appears for the installed build and not for a chosen app. A plain reset from the
// installed build has seven steps; from a chosen app with both options it loses
// stageInstalledBuild and gains resetPermissions and launch, which makes eight. Permissions come
// before the launch, so the app starts with them already reset. completeInstall has no terminate,
// uninstall or verifyRemoved, because it picks up after the app has gone.
INSTANTIATE_TEST_SUITE_P(
    Rule, AppDataResetPlanSteps,
    ::testing::Values(
        StepCase{"resetFromInstalledBuild",
                 Kind::resetAppData,
                 false,
                 false,
                 false,
                 {Step::validateSource, Step::stageInstalledBuild, Step::terminate, Step::uninstall,
                  Step::verifyRemoved, Step::install, Step::verifyInstalled}},
        StepCase{"resetFromChosenAppWithBoth",
                 Kind::resetAppData,
                 true,
                 true,
                 true,
                 {Step::validateSource, Step::terminate, Step::uninstall, Step::verifyRemoved, Step::install,
                  Step::verifyInstalled, Step::resetPermissions, Step::launch}},
        StepCase{"installOverIgnoresPermissions",
                 Kind::installOverExisting,
                 true,
                 true,
                 true,
                 {Step::validateSource, Step::terminate, Step::install, Step::verifyInstalled, Step::launch}},
        StepCase{"completeInstallWithBoth",
                 Kind::completeInstall,
                 true,
                 true,
                 true,
                 {Step::validateSource, Step::install, Step::verifyInstalled, Step::resetPermissions, Step::launch}},
        StepCase{"completeInstallPlain",
                 Kind::completeInstall,
                 true,
                 false,
                 false,
                 {Step::validateSource, Step::install, Step::verifyInstalled}}),
    [](const auto& info) { return std::string(info.param.name); });

class AppDataResetPlanPreparation : public ::testing::Test {
protected:
    // Must stay above bundle: members are initialised in the order they are declared, and the
    // initialiser of bundle writes an app into this folder.
    TempDir dir;
    QUrl bundle = QUrl::fromLocalFile(writeAppBundle(dir.filePath("Notes.app"), notes));
};

TEST_F(AppDataResetPlanPreparation, BuildsAPlanForTheTarget)
{
    const auto plan = AppDataResetPlan::prepare(Kind::installOverExisting, target(),
                                                AppDataInstallSource::chosenApp(bundle), true, true);
    // ASSERT rather than EXPECT, since the lines below dereference the plan, which is undefined
    // when prepare returned an error.
    ASSERT_TRUE(plan) << plan.error().message().toStdString();
    EXPECT_FALSE(plan->id.isNull());
    EXPECT_EQ(plan->simulatorUDID, simulatorUDID);
    EXPECT_EQ(plan->simulatorName, "iPhone 15 Pro");
    EXPECT_EQ(plan->runtimeIdentifier, runtime17);
    EXPECT_EQ(plan->app, userApp());
    EXPECT_EQ(plan->source, AppDataInstallSource::chosenApp(bundle));
    EXPECT_TRUE(plan->relaunch);
    // Permissions are never reset by an install over the app.
    EXPECT_FALSE(plan->resetPermissions);
    EXPECT_EQ(plan->steps,
              (QList<Step>{Step::validateSource, Step::terminate, Step::install, Step::verifyInstalled, Step::launch}));
}

TEST_F(AppDataResetPlanPreparation, EveryPlanIsNew)
{
    // Both calls get the same arguments, so the id is what has to tell the two plans apart.
    const auto first =
        AppDataResetPlan::prepare(Kind::resetAppData, target(), AppDataInstallSource::installedBuild(), false, false);
    const auto second =
        AppDataResetPlan::prepare(Kind::resetAppData, target(), AppDataInstallSource::installedBuild(), false, false);
    ASSERT_TRUE(first && second);
    EXPECT_NE(first->id, second->id);
    // The id takes part in plan equality. A prepared plan therefore never equals another one with
    // the same choices, and tests have to compare plans field by field.
    EXPECT_NE(*first, *second);
}

// One row of the refusal table. The target is a function, so it is built when its test runs and
// not while the suite is being registered.
struct RefusalCase {
    const char* name;
    Kind kind;
    std::function<AppDataTarget()> target;
    bool chosen;
    AppDataResetError expected;
};

class AppDataResetPlanRefusal : public ::testing::TestWithParam<RefusalCase> { };

TEST_P(AppDataResetPlanRefusal, StopsAtTheFirstFailedCheck)
{
    TempDir dir;
    // A valid bundle, but of another app. The notRemovable row passes it too and still expects
    // SystemAppUnsupported, which pins the check of the app ahead of the check of the bundle's
    // identifier.
    const QUrl other = QUrl::fromLocalFile(writeAppBundle(dir.filePath("Shop.app"), "com.example.Shop"));
    const RefusalCase& c = GetParam();
    const auto plan = AppDataResetPlan::prepare(
        c.kind, c.target(), c.chosen ? AppDataInstallSource::chosenApp(other) : AppDataInstallSource::installedBuild(),
        false, false);
    // error() may be read just when there is no value, so an accepted plan has to end the test
    // here.
    ASSERT_FALSE(plan);
    EXPECT_EQ(plan.error(), c.expected);
}

AppDataTarget withApp(SimulatorApp app)
{
    return target(std::move(app));
}

// The table's last argument picks the source: false gives the installed build, which the two
// install kinds refuse with InstallSourceRequired because they need a bundle to install. The
// identifier "-rf" belongs to an otherwise normal user app and is refused as if no app were
// selected; as a command argument it would read like an option.
INSTANTIATE_TEST_SUITE_P(Checks, AppDataResetPlanRefusal,
                         ::testing::Values(
                             // The simulator comes first, before a system app is looked at.
                             RefusalCase{"simulatorNotAUUID", Kind::resetAppData,
                                         [] {
                                             AppDataTarget t = withApp([] {
                                                 SimulatorApp app = userApp();
                                                 app.kind = SimulatorAppKind::system;
                                                 return app;
                                             }());
                                             // simctl itself accepts "booted" as a device name,
                                             // but it means whichever simulator is running at that
                                             // moment. A plan has to name one fixed device.
                                             t.simulatorUDID = "booted";
                                             return t;
                                         },
                                         false, E::SimulatorNotSelected{}},
                             RefusalCase{"systemApp", Kind::resetAppData,
                                         [] {
                                             SimulatorApp app = userApp("com.apple.mobilesafari");
                                             app.kind = SimulatorAppKind::system;
                                             return withApp(app);
                                         },
                                         false, E::SystemAppUnsupported{"com.apple.mobilesafari"}},
                             RefusalCase{"notRemovable", Kind::installOverExisting,
                                         [] {
                                             SimulatorApp app = userApp();
                                             // The kind is left as userApp() set it, so this flag
                                             // alone is enough for a refusal.
                                             app.isRemovable = false;
                                             return withApp(app);
                                         },
                                         true, E::SystemAppUnsupported{notes}},
                             RefusalCase{"unknownKind", Kind::resetAppData,
                                         [] {
                                             SimulatorApp app = userApp();
                                             // An unknown kind is refused like a system app,
                                             // whereas unknown removability, tested further down,
                                             // is let through.
                                             app.kind = SimulatorAppKind::unknown;
                                             return withApp(app);
                                         },
                                         false, E::SystemAppUnsupported{notes}},
                             RefusalCase{"invalidBundleIdentifier", Kind::resetAppData,
                                         [] { return withApp(userApp("-rf")); }, false, E::AppNotSelected{}},
                             RefusalCase{"installOverNeedsAChosenApp", Kind::installOverExisting,
                                         [] { return target(); }, false, E::InstallSourceRequired{}},
                             RefusalCase{"completeInstallNeedsAChosenApp", Kind::completeInstall,
                                         [] { return target(); }, false, E::InstallSourceRequired{}},
                             RefusalCase{"otherApp", Kind::resetAppData, [] { return target(); }, true,
                                         E::BundleIdentifierMismatch{notes, "com.example.Shop"}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(AppDataResetPlanPreparation, AnAppOfUnknownRemovabilityIsReset)
{
    SimulatorApp app = userApp();
    // Just an explicit false blocks the plan; a missing value does not.
    app.isRemovable = std::nullopt;
    EXPECT_TRUE(AppDataResetPlan::prepare(Kind::resetAppData, target(app), AppDataInstallSource::installedBuild(),
                                          false, false));
}

TEST(AppDataResetPlanCompletion, RetriesWithTheEarlierChoicesWithoutCheckingTheBundle)
{
    // Both options are on, so the checks below can tell whether the retry carries them over from
    // the failed plan.
    const AppDataResetPlan failed = plan(Kind::resetAppData, AppDataInstallSource::installedBuild(), true, true);
    // Nothing exists at this path, and completion must succeed all the same: it makes the plan
    // without looking at the disk.
    const QUrl staged = QUrl::fromLocalFile("/nowhere/Quorvel-Reset-X/Notes.app");
    const auto retry = AppDataResetPlan::completion(failed, staged);
    ASSERT_TRUE(retry) << retry.error().message().toStdString();
    EXPECT_NE(retry->id, failed.id);
    EXPECT_EQ(retry->kind, Kind::completeInstall);
    EXPECT_EQ(retry->simulatorUDID, failed.simulatorUDID);
    EXPECT_EQ(retry->app, failed.app);
    EXPECT_EQ(retry->source, AppDataInstallSource::chosenApp(staged));
    EXPECT_TRUE(retry->relaunch);
    EXPECT_TRUE(retry->resetPermissions);
    // validateSource is still among the steps, while the steps that stop and remove the app are
    // left out.
    EXPECT_EQ(retry->steps,
              (QList<Step>{Step::validateSource, Step::install, Step::verifyInstalled, Step::resetPermissions,
                           Step::launch}));

    // Skipping the bundle check does not skip the check of the app. The same failed plan with a
    // system app is refused with the error that prepare gives.
    AppDataResetPlan system = failed;
    system.app.kind = SimulatorAppKind::system;
    EXPECT_EQ(AppDataResetPlan::completion(system, staged).error(), E(E::SystemAppUnsupported{notes}));
}

} // namespace
