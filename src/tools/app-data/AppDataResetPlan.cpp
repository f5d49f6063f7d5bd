/*
 * Decides whether a change to an app may be planned, and lists the steps that carry it out.
 * prepare() and completion() both call refusal() first, then fill in the fields and take the steps
 * from stepsFor(), the one place where their order is set. prepare() goes on to validate a chosen
 * bundle, while completion() returns without doing so. A refusal comes back as the error of the
 * std::expected, with no plan.
 */
#include "tools/app-data/AppDataResetPlan.h"

#include "tools/app-data/ValidatedAppBundle.h"

#include "simulator/SimulatorAppService.h"

namespace quorvel {

namespace {

using E = AppDataResetError;
using Step = AppDataResetStep;

// Checks 1 to 4, which need no file.
std::optional<AppDataResetError> refusal(AppDataResetKind kind, const QString& simulatorUDID, const SimulatorApp& app,
                                         const AppDataInstallSource& source)
{
    // The first check that fails names the error, so a system app whose bundle identifier is also
    // invalid is reported as a system app.
    if (!SimulatorAppService::validatedUDID(simulatorUDID))
        return E::SimulatorNotSelected{};
    if (app.kind != SimulatorAppKind::user || app.isRemovable == false)
        return E::SystemAppUnsupported{app.bundleIdentifier};
    if (!SimulatorAppService::validateBundleIdentifier(app.bundleIdentifier))
        return E::AppNotSelected{};
    // A reset alone can do without a chosen .app. An install-over needs a build to put in place of
    // the installed one, and for a completed install there may be no installed build left to copy.
    if (kind != AppDataResetKind::resetAppData && source.isInstalledBuild())
        return E::InstallSourceRequired{};
    return std::nullopt;
}

} // namespace

QList<AppDataResetStep> AppDataResetPlan::stepsFor(AppDataResetKind kind, const AppDataInstallSource& source,
                                                   bool relaunch, bool resetPermissions)
{
    QList<Step> steps{Step::validateSource};
    switch (kind) {
    case AppDataResetKind::resetAppData:
        // Staging has to come before uninstall, which takes away the bundle it copies. A reset
        // from the installed build with both options on has nine steps: validateSource,
        // stageInstalledBuild, terminate, uninstall, verifyRemoved, install, verifyInstalled,
        // resetPermissions, launch.
        if (source.isInstalledBuild())
            steps << Step::stageInstalledBuild;
        steps << Step::terminate << Step::uninstall << Step::verifyRemoved << Step::install << Step::verifyInstalled;
        break;
    case AppDataResetKind::installOverExisting:
        steps << Step::terminate << Step::install << Step::verifyInstalled;
        break;
    case AppDataResetKind::completeInstall:
        steps << Step::install << Step::verifyInstalled;
        break;
    }
    // Placed after the install and before the launch, so a relaunched app starts with its
    // permissions already reset.
    if (resetPermissions && kind != AppDataResetKind::installOverExisting)
        steps << Step::resetPermissions;
    if (relaunch)
        steps << Step::launch;
    return steps;
}

std::expected<AppDataResetPlan, AppDataResetError> AppDataResetPlan::prepare(AppDataResetKind kind,
                                                                             const AppDataTarget& target,
                                                                             AppDataInstallSource source, bool relaunch,
                                                                             bool resetPermissions)
{
    if (auto refused = refusal(kind, target.simulatorUDID, target.app, source))
        return std::unexpected(*refused);
    AppDataResetPlan plan;
    plan.id = QUuid::createUuid();
    plan.kind = kind;
    plan.simulatorUDID = target.simulatorUDID;
    plan.simulatorName = target.simulatorName;
    plan.runtimeIdentifier = target.runtimeIdentifier;
    plan.app = target.app;
    // The parameter is moved from here on, so the code below reads plan.source instead.
    plan.source = std::move(source);
    plan.relaunch = relaunch;
    plan.steps = stepsFor(kind, plan.source, relaunch, resetPermissions);
    // Read back from the steps, not from the argument: an install-over asked to reset permissions
    // gets false here, in line with its steps.
    plan.resetPermissions = plan.steps.contains(Step::resetPermissions);
    if (const QUrl* chosen = plan.source.chosenAppURL()) {
        const auto validated = ValidatedAppBundle::validate(*chosen, plan.app.bundleIdentifier, plan.runtimeIdentifier);
        if (!validated)
            return std::unexpected(validated.error());
    }
    return plan;
}

std::expected<AppDataResetPlan, AppDataResetError> AppDataResetPlan::completion(const AppDataResetPlan& failed,
                                                                                const QUrl& source)
{
    // The source counts as a chosen .app even when it is the staged copy of the installed build.
    // That keeps refusal() from asking for a source.
    const AppDataInstallSource chosen = AppDataInstallSource::chosenApp(source);
    if (auto refused = refusal(AppDataResetKind::completeInstall, failed.simulatorUDID, failed.app, chosen))
        return std::unexpected(*refused);
    AppDataResetPlan plan;
    plan.id = QUuid::createUuid();
    plan.kind = AppDataResetKind::completeInstall;
    plan.simulatorUDID = failed.simulatorUDID;
    plan.simulatorName = failed.simulatorName;
    plan.runtimeIdentifier = failed.runtimeIdentifier;
    plan.app = failed.app;
    plan.source = chosen;
    plan.relaunch = failed.relaunch;
    // The options come from the failed plan: with relaunch on and no permission reset, the steps
    // are validateSource, install, verifyInstalled, launch. There is nothing to terminate or
    // uninstall, as the app is already gone.
    plan.steps = stepsFor(plan.kind, plan.source, failed.relaunch, failed.resetPermissions);
    plan.resetPermissions = plan.steps.contains(Step::resetPermissions);
    return plan;
}

} // namespace quorvel
