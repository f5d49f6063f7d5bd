/*
 * Runs a plan as a chain of coroutines around one running record of what has changed. The source
 * is prepared first and the app stopped if the plan says so; a copy of the record then goes
 * through the uninstall and install stretch and comes back to replace the original, before
 * permissions and launch are handled. Each exit turns the record into the result, and the current
 * step becomes the failed step, so it has to be set before that step can fail. A staged copy
 * survives the run only when a failure leaves the app's data removed or its removal unconfirmed.
 */
#include "tools/app-data/AppDataResetService.h"

#include "tools/app-data/AppDataLog.h"
#include "tools/app-data/AppDataRecovery.h"
#include "tools/app-data/ValidatedAppBundle.h"

#include "platform/BackgroundWork.h"

namespace quorvel {

namespace {

using E = AppDataResetError;
using Step = AppDataResetStep;

// What the run has really changed so far.
struct Ledger {
    AppDataResetPlan plan;
    QList<Step> completed;
    // Starts at the first step so that a failure of the very first check already names the right
    // one.
    Step current = Step::validateSource;
    bool dataRemoved = false;
    bool removalUnconfirmed = false;
    bool appInstalled = false;
    bool launched = false;
    bool permissionsReset = false;
    // Recorded as soon as a usable bundle matters; result() decides whether the caller gets to see
    // it.
    std::optional<QUrl> retry;

    AppDataResetResult result(std::optional<AppDataResetError> failure, std::optional<QUrl> stagedCopy) const
    {
        AppDataResetResult result;
        result.plan = plan;
        result.completedSteps = completed;
        // Read before the error is moved out below. A successful run leaves the failed step empty
        // even though `current` still holds the last step begun.
        if (failure)
            result.failedStep = current;
        result.error = std::move(failure);
        result.dataRemoved = dataRemoved;
        result.removalUnconfirmed = removalUnconfirmed;
        result.appInstalled = appInstalled;
        result.launched = launched;
        result.permissionsReset = permissionsReset;
        // A retry is offered only while the app is missing or may be. After a reset whose launch
        // failed, for instance, dataRemoved is true but appInstalled is too, so no source is
        // passed on.
        if ((dataRemoved || removalUnconfirmed) && !appInstalled)
            result.retryInstallSource = retry;
        result.stagedCopy = std::move(stagedCopy);
        return result;
    }
};

struct Prepared {
    // What gets installed: the .app the plan names, or the staged copy. In the second case
    // stagedCopy holds the same URL, which marks the bundle as this run's to discard.
    QUrl installURL;
    std::optional<QUrl> stagedCopy; // made by this run; absent for a chosen .app
};

struct Changed {
    // The record as the stretch left it. It travels back by value along with the failure, because
    // the caller's own record is not touched meanwhile.
    Ledger ledger;
    std::optional<AppDataResetError> failure;
};

// The parts of the service a run needs, copied: the caller's service may be gone before it ends.
struct Services {
    SimulatorAppService apps;
    SimulatorPrivacyService privacy;
    AppDataFileOperations files;
};

void report(const AppDataResetService::Progress& progress, Step step)
{
    // Progress is optional, and calling an empty std::function would throw.
    if (progress)
        progress(step);
}

// validateSource and stageInstalledBuild.
QCoro::Task<std::expected<Prepared, AppDataResetError>>
prepare(const Services& services, Ledger& ledger, AppDataResetService::Progress progress, std::stop_token stop)
{
    // Services and ledger are references into the awaiting coroutine's frame, which stays alive
    // until this one finishes. What is recorded here is seen by the caller even when preparation
    // fails.
    const AppDataResetPlan& plan = ledger.plan;
    const QString& bundleIdentifier = plan.app.bundleIdentifier;
    report(progress, Step::validateSource);
    // A completion installs an app that is already gone, so requiring it to be installed would
    // refuse the very case it exists for.
    if (plan.kind != AppDataResetKind::completeInstall) {
        auto checking = services.apps.isInstalled(bundleIdentifier, plan.simulatorUDID, stop);
        const auto installed = co_await checking;
        if (!installed)
            co_return std::unexpected(E::from(installed.error(), ledger.current));
        if (!*installed)
            co_return std::unexpected(E::AppNotInstalled{bundleIdentifier});
        // Later failures rely on this: unless a step finds the app gone, the result goes on saying
        // it is installed.
        ledger.appInstalled = true;
    }
    if (const QUrl* chosen = plan.source.chosenAppURL()) {
        const auto validated = ValidatedAppBundle::validate(*chosen, bundleIdentifier, plan.runtimeIdentifier);
        if (!validated)
            co_return std::unexpected(validated.error());
        ledger.completed << Step::validateSource;
        // A completion starts with its data counted as removed and the app absent, so from here on
        // a failure carries this bundle as its retry source. One that fails validation is never
        // recorded and so is not offered again.
        if (plan.kind == AppDataResetKind::completeInstall)
            ledger.retry = *chosen;
        co_return Prepared{*chosen, std::nullopt};
    }

    ledger.completed << Step::validateSource;
    ledger.current = Step::stageInstalledBuild;
    report(progress, Step::stageInstalledBuild);
    auto locating = services.apps.containerURL(bundleIdentifier, plan.simulatorUDID, false, stop);
    const auto bundlePath = co_await locating;
    if (!bundlePath) {
        // With no bundle to be found there is nothing to copy, which gets its own error; other
        // lookup failures keep the step they occurred in.
        if (bundlePath.error().is<SimulatorAppError::ContainerUnavailable>())
            co_return std::unexpected(E::InstallSourceMissing{});
        co_return std::unexpected(E::from(bundlePath.error(), ledger.current));
    }
    // The copy is file work: off the main thread, and not cut short by a stop request.
    auto staging = runInBackground<AppDataFileOperations::StageResult>(
        [stageBundle = services.files.stageBundle, source = QUrl::fromLocalFile(*bundlePath)] {
            return stageBundle(source);
        });
    const AppDataFileOperations::StageResult staged = co_await staging;
    if (!staged)
        co_return std::unexpected(E::StagingFailure{SimulatorAppService::cleanedDiagnostic(staged.error().toUtf8())});
    // The copy is validated rather than the original, since the copy is what will be installed. If
    // it does not pass, it is discarded here, because the error returned carries no URL by which
    // the caller could find it.
    const auto validated = ValidatedAppBundle::validate(*staged, bundleIdentifier, plan.runtimeIdentifier);
    if (!validated) {
        services.files.discardStagedBundle(*staged);
        co_return std::unexpected(validated.error());
    }
    ledger.completed << Step::stageInstalledBuild;
    co_return Prepared{*staged, *staged};
}

// uninstall, verifyRemoved, install and verifyInstalled, on a ledger of its own and without a stop
// token: once begun, it runs to its end.
QCoro::Task<Changed> performChanges(Services services, Ledger ledger, Prepared prepared,
                                    AppDataResetService::Progress progress)
{
    // The parameters are taken by value and live in this coroutine's frame. The references below
    // point into this ledger, so they stay good across each co_await.
    const AppDataResetPlan& plan = ledger.plan;
    const QString& bundleIdentifier = plan.app.bundleIdentifier;
    const QString& udid = plan.simulatorUDID;

    if (plan.steps.contains(Step::uninstall)) {
        // From here on the app may be gone, and its staged copy with it were this run to crash: the
        // copy is kept past a crash, to be offered for installing the app again.
        if (prepared.stagedCopy && services.files.keepStagedBundle) {
            auto keeping = runInBackground<std::expected<void, QString>>(
                [keep = services.files.keepStagedBundle, staged = *prepared.stagedCopy,
                 note = AppDataRecovery::note(plan)] { return keep(staged, note); });
            // A failure to keep the copy is logged and the run goes on; it costs only the recovery
            // after a crash, not the reset itself.
            if (const auto kept = co_await keeping; !kept)
                qCWarning(appDataLog) << "The staged copy will not outlive a crash:" << kept.error();
        }
        ledger.current = Step::uninstall;
        report(progress, Step::uninstall);
        auto uninstalling = services.apps.uninstallCommand(plan.app, udid);
        const auto uninstalled = co_await uninstalling;
        if (!uninstalled) {
            // Fixed before asking again, so the original uninstall error is what gets reported
            // whatever the second answer is.
            const AppDataResetError failure = E::from(uninstalled.error(), Step::uninstall);
            // A failed uninstall may still have removed the app: ask once.
            auto rechecking = services.apps.isInstalled(bundleIdentifier, udid);
            const auto still = co_await rechecking;
            // Three answers are told apart: no answer leaves the removal unconfirmed, "installed"
            // means nothing was lost, and "not installed" means the data went despite the error.
            // The first and last record the bundle for a retry; the middle one lets the caller
            // discard the staged copy.
            if (!still) {
                ledger.removalUnconfirmed = true;
                ledger.retry = prepared.installURL;
            } else if (*still) {
                ledger.appInstalled = true;
            } else {
                ledger.dataRemoved = true;
                ledger.appInstalled = false;
                ledger.retry = prepared.installURL;
            }
            co_return Changed{std::move(ledger), failure};
        }
        ledger.completed << Step::uninstall;
        ledger.current = Step::verifyRemoved;
        report(progress, Step::verifyRemoved);
        auto verifying = services.apps.isInstalled(bundleIdentifier, udid);
        const auto installed = co_await verifying;
        if (!installed) {
            ledger.removalUnconfirmed = true;
            ledger.retry = prepared.installURL;
            co_return Changed{std::move(ledger), E::from(installed.error(), Step::verifyRemoved)};
        }
        // The change flags stay unset here, so the caller treats the app as present and drops the
        // staged copy.
        if (*installed)
            co_return Changed{std::move(ledger),
                              E::VerificationFailure{Step::verifyRemoved, QStringLiteral("it is still installed")}};
        // Set only once the check has answered, not when the uninstall command returns. From here
        // until the install is verified, each failure carries the retry source.
        ledger.dataRemoved = true;
        ledger.appInstalled = false;
        ledger.retry = prepared.installURL;
        ledger.completed << Step::verifyRemoved;
    }

    // Plans without an uninstall step begin here: an install over the existing app, or the
    // completion of an earlier run.
    ledger.current = Step::install;
    report(progress, Step::install);
    auto installing = services.apps.install(prepared.installURL.toLocalFile(), udid);
    const auto installedBundle = co_await installing;
    if (!installedBundle) {
        const AppDataResetError failure = E::from(installedBundle.error(), Step::install);
        // When the data is already known to be gone, the record and retry source are settled and
        // asking again would add nothing.
        if (!ledger.dataRemoved) {
            // An install over the existing app that failed may have left it removed.
            auto rechecking = services.apps.isInstalled(bundleIdentifier, udid);
            const auto still = co_await rechecking;
            if (still && !*still) {
                ledger.dataRemoved = true;
                ledger.appInstalled = false;
                ledger.retry = prepared.installURL;
            }
        }
        co_return Changed{std::move(ledger), failure};
    }
    ledger.completed << Step::install;
    ledger.current = Step::verifyInstalled;
    report(progress, Step::verifyInstalled);
    auto verifying = services.apps.isInstalled(bundleIdentifier, udid);
    const auto installed = co_await verifying;
    if (!installed)
        co_return Changed{std::move(ledger), E::from(installed.error(), Step::verifyInstalled)};
    if (!*installed)
        co_return Changed{std::move(ledger),
                          E::VerificationFailure{Step::verifyInstalled,
                                                 QStringLiteral("it is not installed after the "
                                                                "install")}};
    ledger.appInstalled = true;
    // Cleared only after the check has passed. A reset that fails between the install command and
    // this point still hands back the bundle to install from.
    ledger.retry.reset();
    ledger.completed << Step::verifyInstalled;
    co_return Changed{std::move(ledger), std::nullopt};
}

QCoro::Task<AppDataResetResult> runPlan(Services services, AppDataResetPlan plan,
                                        AppDataResetService::Progress progress, std::stop_token stop)
{
    Ledger ledger;
    ledger.plan = plan;
    // A completion picks up after an earlier removal, so the data counts as gone from the outset
    // and an early failure is not reported as having changed nothing.
    ledger.dataRemoved = plan.kind == AppDataResetKind::completeInstall;
    const QString& bundleIdentifier = plan.app.bundleIdentifier;
    const QString& udid = plan.simulatorUDID;

    auto preparing = prepare(services, ledger, progress, stop);
    const auto prepared = co_await preparing;
    if (!prepared)
        co_return ledger.result(prepared.error(), std::nullopt);
    std::optional<QUrl> staged = prepared->stagedCopy;
    // Empties `staged` as it discards, so a second call does nothing and the result no longer
    // names a copy that was given up. It must therefore run before the result is built from
    // `staged`.
    const auto discardStaged = [&] {
        if (staged)
            services.files.discardStagedBundle(*std::exchange(staged, std::nullopt));
    };

    if (stop.stop_requested()) {
        discardStaged();
        co_return ledger.result(E::OperationCancelled{}, staged);
    }

    if (plan.steps.contains(Step::terminate)) {
        ledger.current = Step::terminate;
        report(progress, Step::terminate);
        auto terminating = services.apps.terminate(bundleIdentifier, udid, stop);
        const auto terminated = co_await terminating;
        // An app that was not running has nothing to stop.
        if (!terminated && !terminated.error().is<SimulatorAppError::NothingToTerminate>()) {
            discardStaged();
            co_return ledger.result(E::from(terminated.error(), Step::terminate), staged);
        }
        ledger.completed << Step::terminate;
        if (stop.stop_requested()) {
            discardStaged();
            co_return ledger.result(E::OperationCancelled{}, staged);
        }
    }

    // The stretch gets no stop token. It works on a copy of the ledger, so the local one is out of
    // date until it is replaced just below.
    auto changing = performChanges(services, ledger, *prepared, progress);
    Changed changed = co_await changing;
    ledger = std::move(changed.ledger);
    if (changed.failure) {
        // While the app may be gone, its copy is what it can be installed from again.
        if (!ledger.dataRemoved && !ledger.removalUnconfirmed)
            discardStaged();
        co_return ledger.result(changed.failure, staged);
    }
    discardStaged();
    // A retry from an earlier run's copy is done with it; a .app of the user's is left alone.
    if (plan.kind == AppDataResetKind::completeInstall)
        if (const QUrl* chosen = plan.source.chosenAppURL())
            services.files.discardStagedBundle(*chosen);

    if (plan.resetPermissions) {
        // Set before the stop check so that a cancel here names this step. Progress is reported
        // after the check, so a step that never begins is not announced.
        ledger.current = Step::resetPermissions;
        if (stop.stop_requested())
            co_return ledger.result(E::OperationCancelled{}, staged);
        report(progress, Step::resetPermissions);
        auto resetting = services.privacy.perform(SimulatorPrivacyAction::reset, SimulatorPrivacyServiceType::all,
                                                  bundleIdentifier, udid, stop);
        const auto reset = co_await resetting;
        // Returning here also skips the relaunch: the app stays installed but is not started.
        if (!reset)
            co_return ledger.result(E::from(reset.error(), Step::resetPermissions), staged);
        ledger.permissionsReset = true;
        ledger.completed << Step::resetPermissions;
    }
    // Same order as for permissions. By now the install is complete, so a cancel at this point
    // counts as a failure after a change, and the message says that launching was cancelled.
    if (plan.relaunch) {
        ledger.current = Step::launch;
        if (stop.stop_requested())
            co_return ledger.result(E::OperationCancelled{}, staged);
        report(progress, Step::launch);
        auto launching = services.apps.launch(bundleIdentifier, udid, stop);
        const auto launched = co_await launching;
        if (!launched)
            co_return ledger.result(E::from(launched.error(), Step::launch), staged);
        ledger.launched = true;
        ledger.completed << Step::launch;
    }
    co_return ledger.result(std::nullopt, staged);
}

} // namespace

QCoro::Task<AppDataResetResult> AppDataResetService::run(AppDataResetPlan plan, Progress progress,
                                                         std::stop_token stop) const
{
    // Not a coroutine itself: it copies the three services into the arguments of one and returns
    // that task, so the running work never reaches back into this object.
    return runPlan(Services{m_apps, m_privacy, m_files}, std::move(plan), std::move(progress), std::move(stop));
}

} // namespace quorvel
