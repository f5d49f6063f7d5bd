/*
 * Carries a scenario from a run request to its result and keeps the library, draft and messages
 * that the panel shows. runScenario fixes the target and hands over to prepare, which awaits the
 * preflight and then stores issues, parks a plan for confirmPendingRun or calls run. run takes the
 * simulator gates and launches execute, whose progress returns through applyProgress and whose end
 * goes to finishRun. The two coroutines hold a QPointer to the model, because it may be destroyed
 * while they are suspended. Library changes pass through mutateLibrary, which turns an error into
 * the save message.
 */
#include "tools/scenarios/ScenariosViewModel.h"

#include "platform/Observed.h"
#include "tools/scenarios/ScenarioComposerFields.h"

#include <algorithm>

namespace quorvel {

// The selection and both gates are held by reference and must outlive the model; the library,
// preflight and executor are its own.
ScenariosViewModel::ScenariosViewModel(SharedTargetSelection& selection, ScenarioLibrary library,
                                       ScenarioPreflight preflight, ScenarioExecutor executor,
                                       SimulatorMutationGate& runGate, SimulatorMutationGate& sharedMutationGate,
                                       QObject* parent)
    : QObject(parent),
      m_library(std::move(library)),
      m_selection(selection),
      m_preflight(std::move(preflight)),
      m_executor(std::move(executor)),
      m_runGate(runGate),
      m_sharedMutationGate(sharedMutationGate)
{ }

ScenariosViewModel::~ScenariosViewModel()
{
    // A run outliving the model stops at its next step.
    if (m_runningTask)
        m_runningTask->stop.request_stop();
}

void ScenariosViewModel::setDraft(std::optional<ScenarioDefinition> draft)
{
    setObserved(this, m_draft, std::move(draft), &ScenariosViewModel::draftChanged);
}

void ScenariosViewModel::setPendingDeleteID(std::optional<QUuid> id)
{
    setObserved(this, m_pendingDeleteID, id, &ScenariosViewModel::pendingDeleteIDChanged);
}

void ScenariosViewModel::setPendingPlan(std::optional<ScenarioExecutionPlan> plan)
{
    // Stored and announced on each call without a comparison, so clearing a plan that is already
    // empty still emits.
    m_pendingPlan = std::move(plan);
    emit pendingPlanChanged();
}

void ScenariosViewModel::setLastResult(std::optional<ScenarioResult> result)
{
    m_lastResult = std::move(result);
    emit lastResultChanged();
}

void ScenariosViewModel::setRunRefusedMessage(std::optional<QString> message)
{
    setObserved(this, m_runRefusedMessage, std::move(message), &ScenariosViewModel::runRefusedMessageChanged);
}

void ScenariosViewModel::setPreflightIssues(QList<ScenarioPreflightIssue> issues, std::optional<QUuid> scenarioID)
{
    // The id changes before the list is announced, so a listener finds the two in step. An empty
    // list drops the id even if one was passed.
    m_preflightIssuesScenarioID = issues.isEmpty() ? std::nullopt : scenarioID;
    setObserved(this, m_preflightIssues, std::move(issues), &ScenariosViewModel::preflightIssuesChanged);
}

void ScenariosViewModel::setActiveRun(std::optional<ScenarioRunActivity> run)
{
    setObserved(this, m_activeRun, std::move(run), &ScenariosViewModel::activeRunChanged);
}

void ScenariosViewModel::setPreparingScenarioID(std::optional<QUuid> id)
{
    setObserved(this, m_preparingScenarioID, id, &ScenariosViewModel::preparingScenarioIDChanged);
}

template <typename F>
auto ScenariosViewModel::mutateLibrary(F&& change)
{
    // This template must stay above its callers: its return type is deduced, so the body has to be
    // seen before the first use. A success clears an older failure message, and libraryChanged is
    // emitted after a failure too.
    auto result = change(m_library);
    setSaveFailedMessage(result ? std::nullopt : std::optional(message(result.error())));
    emit libraryChanged();
    return result.has_value();
}

void ScenariosViewModel::setSaveFailedMessage(std::optional<QString> message)
{
    setObserved(this, m_saveFailedMessage, std::move(message), &ScenariosViewModel::saveFailedMessageChanged);
}

std::optional<QCoro::Task<void>> ScenariosViewModel::runScenario(ScenarioDefinition definition)
{
    // One preparation at a time: a second request gets nullopt and leaves the messages and issues
    // of the first alone.
    if (m_preparingScenarioID)
        return std::nullopt;
    setPreflightIssues({});
    setRunRefusedMessage(std::nullopt);
    // Set before prepare is called, because a QCoro task starts running at once and may reach its
    // end, where the id is cleared, before the call returns.
    setPreparingScenarioID(definition.id);
    // The target as it is now; a later change of selection does not move this run.
    std::optional<QString> udid = m_selection.selectedSimulatorUDID();
    std::optional<SimulatorApp> app = m_selection.selectedApp();
    return prepare(std::move(definition), std::move(udid), std::move(app));
}

QCoro::Task<void> ScenariosViewModel::prepare(ScenarioDefinition definition, std::optional<QString> udid,
                                              std::optional<SimulatorApp> app)
{
    // Members may not be touched after the co_await until this pointer has been tested.
    const QPointer<ScenariosViewModel> self(this);
    const QUuid scenarioID = definition.id;
    // Remembered before the wait to tell two cases apart afterwards: an unsaved draft was never in
    // the library and still gets its issues, while a stored scenario that is now absent was
    // deleted.
    const bool stored = m_library.scenario(scenarioID).has_value();
    // A copy in the coroutine's frame, so the check does not lean on a member of a model that may
    // go away meanwhile.
    const ScenarioPreflight preflight = m_preflight;
    auto checking = preflight.check(std::move(definition), std::move(udid), std::move(app));
    ScenarioPreflightOutcome outcome = co_await checking;
    if (!self)
        co_return;
    if (auto* issues = std::get_if<QList<ScenarioPreflightIssue>>(&outcome)) {
        // A scenario deleted while it was checked has nothing left to be told about.
        if (!stored || m_library.scenario(scenarioID))
            setPreflightIssues(std::move(*issues), scenarioID);
    } else {
        ScenarioExecutionPlan plan = std::get<ScenarioExecutionPlan>(std::move(outcome));
        if (plan.requiresConfirmation())
            setPendingPlan(std::move(plan));
        else
            run(std::move(plan));
    }
    // Cleared last, so a new preparation is turned away until this one's issues, pending plan or
    // run are in place.
    setPreparingScenarioID(std::nullopt);
}

QList<ScenarioCommandSummary> ScenariosViewModel::commandScenarios() const
{
    QList<ScenarioCommandSummary> summaries;
    for (const ScenarioDefinition& definition : m_library.scenarios()) {
        // One reset step is enough: a scenario with four ordinary steps and one ResetAppData step
        // is listed as resetting.
        const bool resets = std::ranges::any_of(
            definition.steps, [](const ScenarioStep& step) { return step.kind.is<ScenarioStepKind::ResetAppData>(); });
        summaries.append(ScenarioCommandSummary{definition.id, definition.name, resets});
    }
    return summaries;
}

void ScenariosViewModel::runScenario(const QUuid& id)
{
    // The definition as stored now; the task goes on by itself and reports through the model.
    if (std::optional<ScenarioDefinition> definition = m_library.scenario(id))
        runScenario(std::move(*definition));
}

void ScenariosViewModel::confirmPendingRun()
{
    if (!m_pendingPlan)
        return;
    // The plan is taken out and the pending one cleared before the run starts, so a repeated
    // confirmation finds nothing and cannot start the same plan twice.
    ScenarioExecutionPlan plan = std::move(*m_pendingPlan);
    setPendingPlan(std::nullopt);
    run(std::move(plan));
}

void ScenariosViewModel::run(ScenarioExecutionPlan plan)
{
    // Every check and its take in this one synchronous step: two runs cannot both pass.
    const QString udid = plan.simulatorUDID;
    // Tested before the tracked run, so the more exact message wins: a second run on the same
    // simulator hears sameSimulatorRefusal, one on another simulator otherRunRefusal.
    if (m_runGate.isHeld(udid)) {
        setRunRefusedMessage(sameSimulatorRefusal);
        return;
    }
    // One tracked run at a time, so a second run never takes over the first one's view and result.
    if (m_activeRun || m_runningTask) {
        setRunRefusedMessage(otherRunRefusal);
        return;
    }
    m_runGate.acquire(udid, runOwnerTag);
    const std::optional<QUuid> resetStepID = plan.firstResetStepID();
    // Travels with the run to finishRun, which must release the shared gate only if this run took
    // it.
    bool holdsResetGate = false;
    if (resetStepID) {
        if (m_sharedMutationGate.isHeld(udid)) {
            // The run gate was taken a few steps earlier and has to be given back here, or this
            // simulator would go on refusing runs.
            m_runGate.release(udid, runOwnerTag);
            setRunRefusedMessage(sharedGateRefusal);
            return;
        }
        m_sharedMutationGate.acquire(udid, resetOwnerTag);
        holdsResetGate = true;
    }

    ScenarioRunActivity activity{.plan = plan, .stepResults = {}, .canCancel = true};
    // One pending entry per step in plan order, since applyProgress later replaces entries by
    // their index.
    for (const ScenarioPlanStep& step : plan.steps)
        activity.stepResults.append(ScenarioStepResult{step.id, step.kind.title(), std::nullopt, std::nullopt,
                                                       ScenarioStepOutcome::pending()});
    setActiveRun(std::move(activity));
    setLastResult(std::nullopt);

    // The handle and the cancel function are in place before execute is called. It starts at once
    // and could finish within the call; setting them afterwards would leave a finished run tracked
    // and block the next one.
    auto handle = std::make_shared<RunHandle>();
    m_cancelCurrent = [handle] { handle->stop.request_stop(); };
    m_runningTask = handle;
    execute(QPointer<ScenariosViewModel>(this), m_executor, std::move(plan), resetStepID, holdsResetGate, handle);
}

// Static, with its arguments taken by value, so that the frame owns the executor, plan and stop
// handle and the run can wind down after the model is gone.
QCoro::Task<void> ScenariosViewModel::execute(QPointer<ScenariosViewModel> model, ScenarioExecutor executor,
                                              ScenarioExecutionPlan plan, std::optional<QUuid> resetStepID,
                                              bool holdsResetGate, std::shared_ptr<RunHandle> handle)
{
    // The pointer is tested on each report, as the model can disappear between two steps.
    auto progress = [model, resetStepID](qsizetype index, const ScenarioStepResult& result) {
        if (model)
            model->applyProgress(index, result, resetStepID);
    };
    auto running = executor.run(plan, progress, handle->stop.get_token());
    ScenarioResult result = co_await running;
    if (!model)
        co_return;
    model->finishRun(std::move(result), plan, holdsResetGate, handle);
}

void ScenariosViewModel::applyProgress(qsizetype index, const ScenarioStepResult& result,
                                       const std::optional<QUuid>& resetStepID)
{
    // Reports that arrive with no active run, or with an index outside the step list, are dropped.
    if (!m_activeRun || index < 0 || index >= m_activeRun->stepResults.size())
        return;
    // Changed as a copy and set as a whole, so the step's result and the loss of Cancel are
    // announced together. A false canCancel is carried along by later copies.
    ScenarioRunActivity activity = *m_activeRun;
    activity.stepResults[index] = result;
    // Once the reset runs, cancelling could leave the app half reinstalled: Cancel goes away.
    if (resetStepID && *resetStepID == result.id && result.outcome.kind == ScenarioStepOutcome::Kind::running)
        activity.canCancel = false;
    setActiveRun(std::move(activity));
}

void ScenariosViewModel::finishRun(ScenarioResult result, const ScenarioExecutionPlan& plan, bool holdsResetGate,
                                   const std::shared_ptr<RunHandle>& handle)
{
    // The simulator comes from the plan and the tags match those used to acquire, so a selection
    // changed during the run has no effect here.
    m_runGate.release(plan.simulatorUDID, runOwnerTag);
    if (holdsResetGate)
        m_sharedMutationGate.release(plan.simulatorUDID, resetOwnerTag);
    setActiveRun(std::nullopt);
    setLastResult(std::move(result));
    m_cancelCurrent = {};
    // Only the run that is still the tracked one may clear the tracking.
    if (m_runningTask == handle)
        m_runningTask.reset();
}

void ScenariosViewModel::cancelRun()
{
    // This only asks for a stop. The run stays active until the executor returns and finishRun
    // clears it.
    if (m_cancelCurrent)
        m_cancelCurrent();
}

void ScenariosViewModel::newDraft()
{
    setDraft(ScenarioDefinition::makeNew());
}

void ScenariosViewModel::editScenario(const QUuid& id)
{
    if (auto definition = m_library.scenario(id))
        setDraft(std::move(*definition));
}

void ScenariosViewModel::duplicateScenario(const QUuid& id)
{
    mutateLibrary([&](ScenarioLibrary& library) { return library.duplicate(id); });
}

void ScenariosViewModel::confirmDelete()
{
    if (!m_pendingDeleteID)
        return;
    // Copied first, because the next call empties the optional it is read from.
    const QUuid id = *m_pendingDeleteID;
    setPendingDeleteID(std::nullopt);
    mutateLibrary([&](ScenarioLibrary& library) { return library.remove(id); });
    // The last result and the issues are dropped only if they belong to this scenario; those of
    // others stay.
    if (m_lastResult && m_lastResult->plan.scenarioID == id)
        setLastResult(std::nullopt);
    if (m_preflightIssuesScenarioID == id)
        setPreflightIssues({});
}

// Returns true only when the library kept the scenario. With no draft, a blank name or a failed
// change it returns false and the draft stays open.
bool ScenariosViewModel::saveDraft()
{
    if (!m_draft)
        return false;
    // The editor enables Save by the same rule.
    const QString name = trimmed(m_draft->name, TrimSet::whiteSpaceAndLineBreaks);
    if (name.isEmpty())
        return false;
    // The trimmed name goes into a copy, so "  Login " is stored as "Login" while a failed save
    // leaves the editor's text as typed.
    ScenarioDefinition copy = *m_draft;
    copy.name = name;
    const bool saved = mutateLibrary([&](ScenarioLibrary& library) {
        // The id decides: a scenario already in the library is updated, one not yet there is
        // added.
        return library.scenario(copy.id) ? library.update(copy) : library.add(copy);
    });
    if (!saved)
        return false;
    setDraft(std::nullopt);
    return true;
}

void ScenariosViewModel::removeStep(const QUuid& id)
{
    if (!m_draft)
        return;
    ScenarioDefinition draft = *m_draft;
    // An id that matches no step leaves the steps as they are.
    draft.steps.removeIf([&](const ScenarioStep& step) { return step.id == id; });
    setDraft(std::move(draft));
}

} // namespace quorvel

#include "moc_ScenariosViewModel.cpp"
