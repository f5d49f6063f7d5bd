/*
 * Turns requests about the selected simulator's app into operations and publishes their activity,
 * outcome and recovery offer through observed members. A reset or an install over the app is first
 * prepared as a pending plan; confirm() and retryInstall() hand a plan to run(), which holds the
 * simulator's mutation gate while the service works and passes the result to finish(). Relaunch
 * and container lookups have neither plan nor gate: they begin with beginActivity() and clear the
 * activity themselves. Builds kept from an earlier session come in through adoptKeptBuilds() and
 * use the same single recovery offer. Coroutines may resume after the model has been destroyed, so
 * those that go on using members check a QPointer first.
 */
#include "tools/app-data/AppDataResetViewModel.h"

#include "tools/app-data/AppDataLog.h"
#include "tools/app-data/ValidatedAppBundle.h"

#include "platform/BackgroundWork.h"
#include "platform/FileManagerReveal.h"
#include "platform/Observed.h"
#include "simulator/SimulatorDiscoveryService.h"

#include <QPointer>

#include <algorithm>
#include <memory>

namespace quorvel {

namespace {

using E = AppDataResetError;
using Step = AppDataResetStep;

// The steps that replace the app: once one has begun, a run can no longer be cancelled.
bool replacesApp(Step step)
{
    // The verify steps count as well: from uninstall until verifyInstalled is through, the
    // simulator may hold no working copy of the app.
    return step == Step::uninstall || step == Step::verifyRemoved || step == Step::install
        || step == Step::verifyInstalled;
}

// The cancel of one operation: the panel's Cancel and the caller's own stop request both end it.
class OperationCancel {
public:
    // A caller's token that is already stopped runs the forwarding callback during construction,
    // so the operation then starts with its own token stopped. Destroying the object unregisters
    // the callback.
    explicit OperationCancel(std::stop_token outer)
        : m_source(std::make_shared<std::stop_source>()),
          m_forward(std::move(outer), [source = m_source] { source->request_stop(); })
    { }
    std::stop_token token() const { return m_source->get_token(); }
    std::function<void()> function() const
    {
        // The function shares ownership of the stop source, so a copy kept in m_cancelCurrent or
        // by a caller can still be called after this object is gone.
        return [source = m_source] {
            source->request_stop();
        };
    }

private:
    // Has to stay declared before m_forward: members are initialised in declaration order, and the
    // forwarding lambda copies this pointer.
    std::shared_ptr<std::stop_source> m_source;
    std::stop_callback<std::function<void()>> m_forward;
};

} // namespace

AppDataResetViewModel::AppDataResetViewModel(SharedTargetSelection& selection, AppDataResetService service,
                                             SimulatorAppService appService, AppDataFileOperations files,
                                             SimulatorMutationGate& gate, Callbacks callbacks, QObject* parent)
    : QObject(parent), m_selection(selection), m_service(std::move(service)), m_appService(std::move(appService)),
      m_files(std::move(files)), m_gate(gate), m_callbacks(std::move(callbacks))
{
    // Filled in once here so that revealDataContainer() can call it without a check.
    if (!m_callbacks.reveal)
        m_callbacks.reveal = &revealInFileManager;
    // The reporter is shared, so failures of other reveals arrive here too; only the path this
    // model revealed last is taken. The empty check matters because m_revealedPath is empty before
    // the first reveal and after a reported failure, when an empty path would otherwise match.
    connect(&RevealProblems::shared(), &RevealProblems::failed, this, [this](const QString& path, const QString& message) {
        if (path.isEmpty() || path != m_revealedPath)
            return;
        // Cleared so that one reveal reports at most one failure, even if the signal comes again
        // for the same path.
        m_revealedPath.clear();
        setOutcome(m_revealedUDID, m_revealedBundleIdentifier, AppDataOutcome{AppDataOutcome::Info{message}});
    });
    // Without a way to take kept bundles, m_keptBuilds is never filled, so neither the selection
    // nor the start has anything to look up.
    if (m_files.takeKeptBundles) {
        connect(&m_selection, &SharedTargetSelection::selectedSimulatorUDIDChanged, this, [this] {
            // The task is dropped on purpose: a QCoro task runs on without its handle, and
            // offerKeptBuild() checks for itself whether the model still exists.
            [[maybe_unused]] auto offering = offerKeptBuild();
        });
        [[maybe_unused]] auto adopting = adoptKeptBuilds();
    }
}

// Only a run still waiting for the service has m_heldMutationUDID set. When that run resumes, it
// finds its QPointer null and returns before its own release, so the gate is released once.
AppDataResetViewModel::~AppDataResetViewModel()
{
    // A run cut short by the model's end must not leave the simulator held.
    if (m_heldMutationUDID)
        m_gate.release(*m_heldMutationUDID, mutationOwnerTag());
}

// MARK: observed state

void AppDataResetViewModel::setActivity(std::optional<AppDataActivity> activity)
{
    setObserved(this, m_activity, std::move(activity), &AppDataResetViewModel::activityChanged);
}

void AppDataResetViewModel::setPendingPlan(const std::optional<AppDataResetPlan>& plan)
{
    setObserved(this, m_pendingPlan, plan, &AppDataResetViewModel::pendingPlanChanged);
}

void AppDataResetViewModel::setOutcomeRecord(std::optional<AppDataOutcomeRecord> record)
{
    setObserved(this, m_outcomeRecord, std::move(record), &AppDataResetViewModel::outcomeRecordChanged);
}

void AppDataResetViewModel::setOutcome(const QString& simulatorUDID, const QString& bundleIdentifier,
                                       AppDataOutcome outcome)
{
    setOutcomeRecord(AppDataOutcomeRecord{simulatorUDID, bundleIdentifier, std::move(outcome)});
}

void AppDataResetViewModel::setRecovery(std::optional<AppDataRecovery> recovery)
{
    setObserved(this, m_recovery, std::move(recovery), &AppDataResetViewModel::recoveryChanged);
}

void AppDataResetViewModel::setChosenSource(std::optional<ChosenInstallSource> source)
{
    setObserved(this, m_chosenSource, std::move(source), &AppDataResetViewModel::chosenSourceChanged);
}

void AppDataResetViewModel::setReinstallFromChosenApp(bool value)
{
    setObserved(this, m_reinstallFromChosenApp, value, &AppDataResetViewModel::reinstallFromChosenAppChanged);
}

void AppDataResetViewModel::setAlsoResetPermissions(bool value)
{
    setObserved(this, m_alsoResetPermissions, value, &AppDataResetViewModel::alsoResetPermissionsChanged);
}

void AppDataResetViewModel::setCancelCurrent(std::function<void()> cancel)
{
    // An empty function means that nothing can be cancelled; cancelActivity() tests for it. The
    // signal is sent on each call, since two std::function values cannot be compared.
    m_cancelCurrent = std::move(cancel);
    emit cancelCurrentChanged();
}

void AppDataResetViewModel::setOpenInSandbox(std::function<void(const QString&)> openInSandbox)
{
    // An empty function becomes one that does nothing, so openDataContainerInSandbox() can call it
    // without a check.
    m_openInSandbox = openInSandbox ? std::move(openInSandbox) : [](const QString&) {
    };
    emit openInSandboxChanged();
}

// MARK: derived values

std::optional<SimulatorDevice> AppDataResetViewModel::bootedSelectedDevice() const
{
    const std::optional<QString> selected = m_selection.selectedSimulatorUDID();
    if (!selected)
        return std::nullopt;
    // The state is tested as well as the UDID, so a listed device that is not in the booted state
    // does not count.
    for (const SimulatorDevice& device : m_selection.simulatorDiscovery().bootedDevices())
        if (device.udid == *selected && device.state == SimulatorState::booted)
            return device;
    return std::nullopt;
}

// The first problem found is the one shown, from the widest to the narrowest: each check makes
// sense only once those before it have passed. With a booted simulator, a chosen bundle identifier
// and no selectedApp(), the answer is AppNotInstalled with that identifier.
std::optional<AppDataResetError> AppDataResetViewModel::targetIssue() const
{
    if (const std::optional<QString> problem = m_selection.targetProblem())
        return E::SimulatorStateUnknown{*problem};
    if (!m_selection.selectedSimulatorUDID())
        return E::SimulatorNotSelected{};
    if (!bootedSelectedDevice())
        return E::SimulatorNotBooted{};
    const std::optional<QString> bundleIdentifier = m_selection.selectedBundleIdentifier();
    if (!bundleIdentifier)
        return E::AppNotSelected{};
    if (!m_selection.selectedApp())
        return E::AppNotInstalled{*bundleIdentifier};
    return std::nullopt;
}

std::optional<AppDataTarget> AppDataResetViewModel::currentTarget() const
{
    if (targetIssue())
        return std::nullopt;
    const std::optional<SimulatorDevice> device = bootedSelectedDevice();
    const std::optional<SimulatorApp>& app = m_selection.selectedApp();
    // targetIssue() has already ruled both out; this keeps the dereferences below valid whatever a
    // later change to its checks does.
    if (!device || !app)
        return std::nullopt;
    // An empty runtime identifier becomes no value, so plans and bundle validation see it as
    // absent and not as a runtime with an empty name.
    return AppDataTarget{
        device->udid, device->name,
        device->runtimeIdentifier.isEmpty() ? std::nullopt : std::optional<QString>(device->runtimeIdentifier), *app};
}

bool AppDataResetViewModel::planMatchesSelection(const AppDataResetPlan& plan) const
{
    // Only the two identifiers are compared, so a refreshed name or other app detail does not make
    // a plan stale. With no simulator or no app selected, no plan matches.
    const std::optional<QString> udid = m_selection.selectedSimulatorUDID();
    const std::optional<QString> bundleIdentifier = m_selection.selectedBundleIdentifier();
    return udid && bundleIdentifier && *udid == plan.simulatorUDID && *bundleIdentifier == plan.app.bundleIdentifier;
}

bool AppDataResetViewModel::canStartOperation() const
{
    return !isBusy() && currentTarget().has_value();
}

bool AppDataResetViewModel::canResetTarget() const
{
    if (isBusy())
        return false;
    // Only an explicit false in isRemovable blocks a user app. systemAppNotice() uses the opposite
    // of this test, so the two must be changed together.
    const std::optional<AppDataTarget> target = currentTarget();
    return target && target->app.kind == SimulatorAppKind::user && target->app.isRemovable != false;
}

std::optional<QString> AppDataResetViewModel::systemAppNotice() const
{
    // Unlike canResetTarget(), this ignores a running operation: the notice tells about the app,
    // and does not come and go with the activity. A user app marked as not removable gets it too.
    const std::optional<AppDataTarget> target = currentTarget();
    if (!target || (target->app.kind == SimulatorAppKind::user && target->app.isRemovable != false))
        return std::nullopt;
    return QStringLiteral("System apps can't be reset or reinstalled.");
}

std::optional<AppDataRecovery> AppDataResetViewModel::currentRecovery() const
{
    // The app is left out of the comparison: it has been removed, so the user may well have
    // another one selected. Having no simulator selected counts as a difference and hides the
    // offer.
    if (!m_recovery || m_selection.selectedSimulatorUDID() != m_recovery->plan.simulatorUDID)
        return std::nullopt;
    return m_recovery;
}

// An outcome shows only beside the target it belongs to. If app A failed on simulator S and B is
// then selected there, A's outcome is hidden, unless the recovery offer is for A on S; then it
// still shows. On another simulator it is hidden either way, but the record stays and shows again
// when the user comes back.
std::optional<AppDataOutcome> AppDataResetViewModel::currentOutcome() const
{
    if (!m_outcomeRecord || m_selection.selectedSimulatorUDID() != m_outcomeRecord->simulatorUDID)
        return std::nullopt;
    if (m_selection.selectedBundleIdentifier() == m_outcomeRecord->bundleIdentifier)
        return m_outcomeRecord->outcome;
    // While the app is gone and offered for a retry, its outcome stays whatever app is selected.
    if (m_recovery && m_recovery->plan.simulatorUDID == m_outcomeRecord->simulatorUDID
        && m_recovery->plan.app.bundleIdentifier == m_outcomeRecord->bundleIdentifier)
        return m_outcomeRecord->outcome;
    return std::nullopt;
}

// MARK: changes that are no simulator operations

void AppDataResetViewModel::syncWithSelection()
{
    // Comes first, because the comparisons below have to see the restored selection.
    m_selection.restoreSimulatorSelectionIfNeeded();
    // A plan names one app on one simulator; once the selection has moved on, its confirmation
    // would ask about a target no longer on screen.
    if (m_pendingPlan && !planMatchesSelection(*m_pendingPlan))
        setPendingPlan(std::nullopt);
    if (m_chosenSource) {
        const std::optional<QString> udid = m_selection.selectedSimulatorUDID();
        const std::optional<QString> bundleIdentifier = m_selection.selectedBundleIdentifier();
        // The chosen .app was validated for one bundle identifier and one target's runtime, so a
        // change of either simulator or app drops it, and the toggle goes with it.
        if (udid != m_chosenSource->simulatorUDID || bundleIdentifier != m_chosenSource->bundleIdentifier) {
            setChosenSource(std::nullopt);
            setReinstallFromChosenApp(false);
        }
    }
}

void AppDataResetViewModel::chooseApp(const QUrl& url)
{
    const std::optional<AppDataTarget> target = currentTarget();
    if (!target)
        return;
    // Checked against the target as it is now; the choice is stored with the same simulator and
    // app so that syncWithSelection() can tell when it no longer applies.
    const auto validated = ValidatedAppBundle::validate(url, target->app.bundleIdentifier, target->runtimeIdentifier);
    if (validated) {
        setChosenSource(ChosenInstallSource{url, target->simulatorUDID, target->app.bundleIdentifier});
        setReinstallFromChosenApp(true);
        // A good choice takes away an earlier failure, such as that of a rejected bundle, but
        // leaves notes and the results of runs in place.
        if (m_outcomeRecord && m_outcomeRecord->outcome.is<AppDataOutcome::Failure>())
            setOutcomeRecord(std::nullopt);
        return;
    }
    // A rejected bundle also drops the one chosen before it, so the next reset reinstalls the
    // installed build and not an .app the user meant to replace.
    setChosenSource(std::nullopt);
    setReinstallFromChosenApp(false);
    setOutcome(target->simulatorUDID, target->app.bundleIdentifier,
               AppDataOutcome{AppDataOutcome::Failure{E::from(validated.error(), Step::validateSource)}});
}

void AppDataResetViewModel::clearChosenApp()
{
    setChosenSource(std::nullopt);
    setReinstallFromChosenApp(false);
}

// MARK: plans

void AppDataResetViewModel::requestReset(bool relaunch)
{
    const std::optional<AppDataTarget> target = currentTarget();
    if (isBusy() || !target)
        return;
    // The toggle without a chosen .app still reinstalls the installed build.
    const AppDataInstallSource source = m_reinstallFromChosenApp && m_chosenSource
        ? AppDataInstallSource::chosenApp(m_chosenSource->url)
        : AppDataInstallSource::installedBuild();
    preparePlan(AppDataResetKind::resetAppData, *target, source, relaunch, m_alsoResetPermissions);
}

void AppDataResetViewModel::installOverExisting(const QUrl& url)
{
    const std::optional<AppDataTarget> target = currentTarget();
    if (isBusy() || !target)
        return;
    // Goes through the same pending plan as a reset, but asks for no relaunch and no permission
    // reset, whatever the panel's toggle says.
    preparePlan(AppDataResetKind::installOverExisting, *target, AppDataInstallSource::chosenApp(url), false, false);
}

void AppDataResetViewModel::preparePlan(AppDataResetKind kind, const AppDataTarget& target, AppDataInstallSource source,
                                        bool relaunch, bool resetPermissions)
{
    // Nothing runs yet: a good plan only becomes the pending one, for the user to confirm. A
    // refused plan becomes a failure outcome and leaves m_pendingPlan as it was.
    auto plan = AppDataResetPlan::prepare(kind, target, std::move(source), relaunch, resetPermissions);
    if (!plan) {
        setOutcome(target.simulatorUDID, target.app.bundleIdentifier,
                   AppDataOutcome{AppDataOutcome::Failure{E::from(plan.error(), Step::validateSource)}});
        return;
    }
    setOutcomeRecord(std::nullopt);
    setPendingPlan(std::move(*plan));
}

QCoro::Task<void> AppDataResetViewModel::confirm(AppDataResetPlan plan, std::stop_token stop)
{
    // The plan was made before the user answered, and the selection can have changed since. A plan
    // for another target is reported as stale and never reaches the gate.
    if (!planMatchesSelection(plan)) {
        setOutcome(plan.simulatorUDID, plan.app.bundleIdentifier,
                   AppDataOutcome{AppDataOutcome::Failure{E::StaleTarget{}}});
        co_return;
    }
    auto running = run(std::move(plan), std::move(stop));
    co_await running;
}

QCoro::Task<void> AppDataResetViewModel::run(AppDataResetPlan plan, std::stop_token stop)
{
    if (isBusy())
        co_return;
    const QString udid = plan.simulatorUDID;
    const QString bundleIdentifier = plan.app.bundleIdentifier;
    // Whoever holds the simulator, this tool included, keeps it; nobody waits.
    if (!m_gate.acquire(udid, mutationOwnerTag())) {
        setOutcome(udid, bundleIdentifier, AppDataOutcome{AppDataOutcome::Failure{E::OperationInProgress{}}});
        co_return;
    }
    // Noted for the destructor, which has to release the gate if the model goes during the wait
    // below.
    m_heldMutationUDID = udid;
    // Taken from the plan and not from the selection, which the user may change while the run goes
    // on.
    const AppDataTarget target{plan.simulatorUDID, plan.simulatorName, plan.runtimeIdentifier, plan.app};
    // Starts without a step and cancellable; recordProgress() fills in the step and takes
    // cancelling away once the app is being replaced.
    setActivity(AppDataActivity{{AppDataOperationKind::Plan{plan.kind}}, target, plan, std::nullopt, true});
    setOutcomeRecord(std::nullopt);

    const OperationCancel cancel(std::move(stop));
    setCancelCurrent(cancel.function());
    const QPointer<AppDataResetViewModel> self(this);
    // Read before the plan is moved into the service; the progress callback needs it to name its
    // run.
    const QUuid id = plan.id;
    // A copy in the coroutine's frame, so the service outlives the model if the model is destroyed
    // during the wait.
    const AppDataResetService service = m_service;
    auto running = service.run(
        std::move(plan),
        [self, id](AppDataResetStep step) {
            if (self)
                self->recordProgress(step, id);
        },
        cancel.token());
    const AppDataResetResult result = co_await running;
    // The destructor has already released the gate, so there is nothing left to do here.
    if (!self)
        co_return;
    // Gate and activity are cleared before finish() publishes the result, so whoever reacts to the
    // outcome finds the simulator released and no activity showing.
    m_gate.release(udid, mutationOwnerTag());
    m_heldMutationUDID.reset();
    setActivity(std::nullopt);
    setCancelCurrent({});
    finish(result);
    // Called after failed and cancelled runs too, since those can also have removed the app. The
    // copy keeps the function alive during the call.
    if (const auto onAppsChanged = m_callbacks.onAppsChanged)
        onAppsChanged();
}

void AppDataResetViewModel::recordProgress(AppDataResetStep step, const QUuid& planID)
{
    // A step that arrives late, or for another plan, must not overwrite the activity now showing.
    if (!m_activity || !m_activity->plan || m_activity->plan->id != planID)
        return;
    AppDataActivity activity = *m_activity;
    activity.step = step;
    // Cancelling is only ever taken away: the copied activity keeps its false, so a launch step
    // after verifyInstalled does not bring Cancel back.
    if (replacesApp(step))
        activity.canCancel = false;
    setActivity(std::move(activity));
}

void AppDataResetViewModel::finish(const AppDataResetResult& result)
{
    // Starts from the standing offer, which stays unless the result ends or replaces it. If A is
    // on offer and a reset of B fails with B still installed, A's offer remains. If a retry of A
    // fails again with the same source, the source is unchanged and its staged copy is kept.
    std::optional<AppDataRecovery> next = m_recovery;
    // A success ends the offer of its own app; another app's success leaves a removed app its way back.
    if (result.disposition() == AppDataResetDisposition::succeeded) {
        if (next && next->plan.simulatorUDID == result.plan.simulatorUDID
            && next->plan.app.bundleIdentifier == result.plan.app.bundleIdentifier)
            next.reset();
    } else if (result.dataRemoved && !result.appInstalled && result.retryInstallSource)
        next = AppDataRecovery{result.plan, *result.retryInstallSource};
    // An offer that goes takes its staged copy along; nothing else could install from it.
    if (m_recovery && (!next || next->source != m_recovery->source))
        m_files.discardStagedBundle(m_recovery->source);
    // A copy left for an app whose removal is in doubt is offered to nobody: it goes at quit.
    if (result.stagedCopy && (!next || next->source != *result.stagedCopy)
        && !m_strayStagedCopies.contains(*result.stagedCopy))
        m_strayStagedCopies << *result.stagedCopy;
    // Has to follow the comparisons above, which need the old offer to tell which staged copies
    // are no longer used.
    setRecovery(std::move(next));
    setOutcome(result.plan.simulatorUDID, result.plan.app.bundleIdentifier,
               AppDataOutcome{AppDataOutcome::Result{result}});
    // The offer is free again for a build an earlier run kept.
    if (!m_recovery && !m_keptBuilds.isEmpty()) {
        // Has to follow setRecovery(), because offerKeptBuild() returns at once while an offer
        // stands.
        [[maybe_unused]] auto offering = offerKeptBuild();
    }
}

QCoro::Task<void> AppDataResetViewModel::retryInstall(AppDataResetPlan failedPlan, QUrl source, std::stop_token stop)
{
    if (isBusy())
        co_return;
    // The new plan is derived from the failed one and goes straight to run(), without a pending
    // plan or a look at the selection: the removed app may no longer be selectable.
    auto plan = AppDataResetPlan::completion(failedPlan, source);
    if (!plan) {
        setOutcome(failedPlan.simulatorUDID, failedPlan.app.bundleIdentifier,
                   AppDataOutcome{AppDataOutcome::Failure{E::from(plan.error(), Step::validateSource)}});
        co_return;
    }
    auto running = run(std::move(*plan), std::move(stop));
    co_await running;
}

void AppDataResetViewModel::cancelActivity()
{
    if (m_activity && m_activity->canCancel && m_cancelCurrent) {
        // Called through a copy, because the run it stops can end and reset m_cancelCurrent while
        // the function is still executing. This only requests the stop; the activity shows until
        // the operation returns.
        const auto cancel = m_cancelCurrent;
        cancel();
    }
}

void AppDataResetViewModel::panelDidDisappear()
{
    // An unconfirmed plan goes with the panel. A run that is already replacing the app goes on,
    // since stopping it there could leave the simulator without the app.
    setPendingPlan(std::nullopt);
    if (m_activity && m_activity->canCancel)
        cancelActivity();
}

void AppDataResetViewModel::discardRecoveryCopy()
{
    // Stray copies belong to no offer, so they go even while an operation runs. The list is
    // emptied before the loop, so a second call does not discard them again.
    for (const QUrl& copy : std::exchange(m_strayStagedCopies, {}))
        m_files.discardStagedBundle(copy);
    // While an operation runs, the offer's copy may be the very source it is installing from, so
    // it is left alone.
    if (isBusy() || !m_recovery)
        return;
    m_files.discardStagedBundle(m_recovery->source);
    setRecovery(std::nullopt);
}

// MARK: builds kept past a crash

QCoro::Task<void> AppDataResetViewModel::adoptKeptBuilds()
{
    const QPointer<AppDataResetViewModel> self(this);
    // Taking the bundles is file work, so it runs in the background; m_keptBuilds is touched only
    // after the wait and the check of self.
    auto taking = runInBackground<QList<AppDataFileOperations::KeptBundle>>(m_files.takeKeptBundles);
    const QList<AppDataFileOperations::KeptBundle> kept = co_await taking;
    if (!self)
        co_return;
    for (const AppDataFileOperations::KeptBundle& bundle : kept) {
        // A note that cannot be read leaves its copy where it is, for the user to find.
        if (std::optional<AppDataResetPlan> plan = AppDataRecovery::planOfNote(bundle.note))
            m_keptBuilds.append({std::move(*plan), bundle.bundle});
        else
            qCWarning(appDataLog) << "A kept build has no plan to offer it with:" << bundle.bundle.toLocalFile();
    }
    // A simulator may have been selected before the list was filled, and that change found nothing
    // to offer, so the question is asked once more.
    co_await offerKeptBuild();
}

QCoro::Task<void> AppDataResetViewModel::offerKeptBuild()
{
    const std::optional<QString> udid = m_selection.selectedSimulatorUDID();
    // One check and one offer at a time: a selection change during the wait below calls this again
    // and must not start a second check.
    if (m_checkingKeptBuild || m_recovery || !udid)
        co_return;
    const auto found = std::find_if(m_keptBuilds.cbegin(), m_keptBuilds.cend(),
                                    [&](const KeptBuild& build) { return build.plan.simulatorUDID == *udid; });
    if (found == m_keptBuilds.cend())
        co_return;
    // A copy, because the list can change during the wait and leave the iterator dangling.
    const KeptBuild build = *found;
    m_checkingKeptBuild = true;
    const QPointer<AppDataResetViewModel> self(this);
    auto checking = m_appService.isInstalled(build.plan.app.bundleIdentifier, build.plan.simulatorUDID);
    const auto installed = co_await checking;
    if (!self)
        co_return;
    m_checkingKeptBuild = false;
    // A simulator that cannot say now is asked again when it is chosen again.
    if (!installed || !m_keptBuilds.contains(build))
        co_return;
    if (*installed) {
        // The app is there again, so nobody needs the kept copy: the entry and its staged bundle
        // both go.
        m_keptBuilds.removeOne(build);
        m_files.discardStagedBundle(build.source);
    } else if (!m_recovery && m_selection.selectedSimulatorUDID() == build.plan.simulatorUDID) {
        // Leaves the list as it becomes the offer; from here finish() and discardRecoveryCopy()
        // decide about its staged copy.
        m_keptBuilds.removeOne(build);
        setRecovery(AppDataRecovery{build.plan, build.source});
        co_return;
    }
    // Looks again, either for the next build of this simulator or because the selection has moved.
    // If S1 was being checked when the user chose S2, the call for S2 was turned away by
    // m_checkingKeptBuild, and this one makes up for it. It ends when no kept build matches the
    // selection.
    co_await offerKeptBuild();
}

// MARK: relaunch and container lookups

std::optional<AppDataTarget> AppDataResetViewModel::beginActivity(AppDataOperationKind operation)
{
    // The common start of relaunch and container lookups. No value means that nothing was started,
    // so the caller must return without clearing an activity that may be another operation's.
    const std::optional<AppDataTarget> target = currentTarget();
    if (isBusy() || !target)
        return std::nullopt;
    // The missing plan marks this as no plan run: recordProgress() then ignores it, while
    // recordRelaunchStep() requires it.
    setActivity(AppDataActivity{std::move(operation), *target, std::nullopt, std::nullopt, true});
    setOutcomeRecord(std::nullopt);
    return target;
}

void AppDataResetViewModel::recordRelaunchStep(AppDataResetStep step, const AppDataTarget& target)
{
    // Without a plan id to compare, the step is matched by its target and by the absence of a
    // plan.
    if (!m_activity || m_activity->target != target || m_activity->plan)
        return;
    AppDataActivity activity = *m_activity;
    activity.step = step;
    if (replacesApp(step))
        activity.canCancel = false;
    setActivity(std::move(activity));
}

QCoro::Task<void> AppDataResetViewModel::relaunchApp(std::stop_token stop)
{
    const std::optional<AppDataTarget> target = beginActivity({AppDataOperationKind::Relaunch{}});
    if (!target)
        co_return;
    const OperationCancel cancel(std::move(stop));
    setCancelCurrent(cancel.function());
    const std::stop_token token = cancel.token();
    const QPointer<AppDataResetViewModel> self(this);
    const SimulatorAppService apps = m_service.apps();
    // These refer into target, which lives in the coroutine's frame, so they stay valid across the
    // waits.
    const QString& udid = target->simulatorUDID;
    const QString& bundleIdentifier = target->app.bundleIdentifier;

    std::optional<AppDataResetError> failure;
    std::optional<std::int32_t> processIdentifier;
    recordRelaunchStep(Step::terminate, *target);
    auto terminating = apps.terminate(bundleIdentifier, udid, token);
    const auto terminated = co_await terminating;
    if (!self)
        co_return;
    // An app that was not running is launched all the same.
    if (!terminated && !terminated.error().is<SimulatorAppError::NothingToTerminate>()) {
        failure = E::from(terminated.error(), Step::terminate);
    } else if (token.stop_requested()) {
        // A stop that came in while the app was being terminated is honoured here: the app stays
        // closed and is not launched.
        failure = E::OperationCancelled{};
    } else {
        recordRelaunchStep(Step::launch, *target);
        auto launching = apps.launch(bundleIdentifier, udid, token);
        const auto launched = co_await launching;
        if (!self)
            co_return;
        if (launched) {
            processIdentifier = launched->processIdentifier;
        } else {
            const AppDataResetError mapped = E::from(launched.error(), Step::launch);
            // The mapping of a launch error can speak of a launch after a reset. Nothing was reset
            // here, so only the reason is carried over into a plain launch failure.
            if (const auto* afterReset = mapped.as<E::LaunchFailureAfterReset>())
                failure = E::LaunchFailure{afterReset->reason};
            else
                failure = mapped;
        }
    }
    setActivity(std::nullopt);
    setCancelCurrent({});

    AppDataOutcome outcome;
    if (!failure) {
        // With the name MyApp and process 4242 this gives "Relaunched MyApp (pid 4242)"; without a
        // process identifier the bracket is left out.
        QString text = QStringLiteral("Relaunched ") + appDataAppName(target->app);
        if (processIdentifier)
            text += QStringLiteral(" (pid ") + QString::number(*processIdentifier) + QLatin1Char(')');
        outcome = AppDataOutcome{AppDataOutcome::Success{text}};
    } else if (failure->is<E::OperationCancelled>()) {
        // Cancelling is the user's own wish, so it is reported as a note and not as a failure.
        outcome = AppDataOutcome{AppDataOutcome::Info{QStringLiteral("Cancelled.")}};
    } else {
        outcome = AppDataOutcome{AppDataOutcome::Failure{*failure}};
    }
    setOutcome(udid, bundleIdentifier, std::move(outcome));
}

AppDataOutcome AppDataResetViewModel::containerLookupOutcome(const SimulatorAppError& error,
                                                             const AppDataTarget& target) const
{
    // An app without a data container and a cancelled lookup are ordinary answers and become
    // notes; other errors become failures.
    if (error.is<SimulatorAppError::ContainerUnavailable>())
        return AppDataOutcome{
            AppDataOutcome::Info{appDataAppName(target.app) + QStringLiteral(" has no data container.")}};
    if (error.is<SimulatorAppError::Cancelled>())
        return AppDataOutcome{AppDataOutcome::Info{QStringLiteral("Cancelled.")}};
    return AppDataOutcome{AppDataOutcome::Failure{E::from(error, Step::validateSource)}};
}

QCoro::Task<std::optional<std::pair<AppDataTarget, SimulatorAppService::Result<QString>>>>
AppDataResetViewModel::locateDataContainer(std::stop_token stop)
{
    // An empty answer means that the lookup never started or that the model is gone, and callers
    // just return. A failed lookup does have a value, with the error inside, so that each caller
    // reports it together with the target it was made for.
    const std::optional<AppDataTarget> target = beginActivity({AppDataOperationKind::LocatingContainer{}});
    if (!target)
        co_return std::nullopt;
    const OperationCancel cancel(std::move(stop));
    setCancelCurrent(cancel.function());
    const QPointer<AppDataResetViewModel> self(this);
    const SimulatorAppService apps = m_appService;
    auto locating = apps.containerURL(target->app.bundleIdentifier, target->simulatorUDID, true, cancel.token());
    SimulatorAppService::Result<QString> container = co_await locating;
    if (!self)
        co_return std::nullopt;
    setActivity(std::nullopt);
    setCancelCurrent({});
    co_return std::make_pair(*target, std::move(container));
}

QCoro::Task<void> AppDataResetViewModel::openDataContainerInSandbox(std::stop_token stop)
{
    // The caller needs its own pointer: an empty answer from locateDataContainer() can mean that
    // the model was destroyed during the wait.
    const QPointer<AppDataResetViewModel> self(this);
    auto locating = locateDataContainer(std::move(stop));
    const auto located = co_await locating;
    if (!self || !located)
        co_return;
    const auto& [target, container] = *located;
    const QString& bundleIdentifier = target.app.bundleIdentifier;
    if (!container) {
        setOutcome(target.simulatorUDID, bundleIdentifier, containerLookupOutcome(container.error(), target));
        co_return;
    }
    // The function called below gets only a bundle identifier, not the simulator. Had the
    // selection moved during the lookup, it could open the app on a different simulator, so this
    // ends as a stale target.
    if (m_selection.selectedSimulatorUDID() != target.simulatorUDID
        || m_selection.selectedBundleIdentifier() != bundleIdentifier) {
        setOutcome(target.simulatorUDID, bundleIdentifier, AppDataOutcome{AppDataOutcome::Failure{E::StaleTarget{}}});
        co_return;
    }
    // The container only had to exist; the Sandbox tool finds it again by itself.
    setOutcomeRecord(std::nullopt);
    const auto openInSandbox = m_openInSandbox;
    openInSandbox(bundleIdentifier);
}

QCoro::Task<void> AppDataResetViewModel::revealDataContainer(std::stop_token stop)
{
    const QPointer<AppDataResetViewModel> self(this);
    auto locating = locateDataContainer(std::move(stop));
    const auto located = co_await locating;
    if (!self || !located)
        co_return;
    const auto& [target, container] = *located;
    if (!container) {
        setOutcome(target.simulatorUDID, target.app.bundleIdentifier,
                   containerLookupOutcome(container.error(), target));
        co_return;
    }
    // No look at the selection is needed here: the path found already belongs to the requested
    // simulator and app, whatever is selected by now.
    setOutcomeRecord(std::nullopt);
    // Set before the call, because a failure may be reported while reveal is still running and the
    // handler in the constructor needs all three. A later reveal of another path overwrites them,
    // and a late failure of the earlier one is then ignored.
    m_revealedPath = *container;
    m_revealedUDID = target.simulatorUDID;
    m_revealedBundleIdentifier = target.app.bundleIdentifier;
    m_callbacks.reveal(*container);
}

} // namespace quorvel

#include "moc_AppDataResetViewModel.cpp"
