/*
 * Holds the saved workspaces and what the panel is doing with them: the draft, the deletion
 * awaiting an answer, the current plan and the last results. Fields change through setters that
 * pass the matching signal to setObserved, and the view follows those signals. Changes to the
 * store go through changeStore(), which ends in either storeChanged or an operation error. Opening
 * is a coroutine, one at a time, that reserves a simulator, makes a plan, runs it and records the
 * outcome. After each wait it checks that the model still exists before touching a member.
 */
#include "tools/workspaces/WorkspacesViewModel.h"

#include "palette/CommandPaletteViewModel.h"
#include "platform/Observed.h"
#include "selection/SharedTargetSelection.h"
#include "tools/workspaces/WorkspaceEnvironmentProviding.h"
#include "tools/workspaces/WorkspacesLog.h"

#include <QPointer>

namespace quorvel {

WorkspacesViewModel::WorkspacesViewModel(WorkspaceStore store, QObject* parent)
    : QObject(parent), m_store(std::move(store))
{ }

WorkspacesViewModel::~WorkspacesViewModel() = default;

// MARK: observed fields

void WorkspacesViewModel::setCurrentPlan(std::optional<WorkspaceRestorePlan> plan)
{
    setObserved(this, m_currentPlan, std::move(plan), &WorkspacesViewModel::currentPlanChanged);
}

void WorkspacesViewModel::setLastRestoreResult(std::optional<WorkspaceRestoreResult> result)
{
    setObserved(this, m_lastRestoreResult, std::move(result), &WorkspacesViewModel::lastRestoreResultChanged);
}

void WorkspacesViewModel::setOperationError(std::optional<WorkspaceStoreError> error)
{
    setObserved(this, m_operationError, error, &WorkspacesViewModel::operationErrorChanged);
}

void WorkspacesViewModel::setIsRestoring(bool value)
{
    setObserved(this, m_isRestoring, value, &WorkspacesViewModel::isRestoringChanged);
}

void WorkspacesViewModel::setDraft(std::optional<Workspace> draft)
{
    setObserved(this, m_draft, std::move(draft), &WorkspacesViewModel::draftChanged);
}

void WorkspacesViewModel::setPendingDeleteID(std::optional<QUuid> id)
{
    setObserved(this, m_pendingDeleteID, id, &WorkspacesViewModel::pendingDeleteIDChanged);
}

void WorkspacesViewModel::setLastPinnedActionRun(std::optional<WorkspacePinnedActionRun> run)
{
    setObserved(this, m_lastPinnedActionRun, std::move(run), &WorkspacesViewModel::lastPinnedActionRunChanged);
}

// Runs one change on the store and passes its outcome back, so that callers can read the value or
// error themselves. The change must return something that tests true on success and has error()
// otherwise. The return type is deduced, so the body has to stand before its callers.
template <typename F>
auto WorkspacesViewModel::changeStore(F&& change)
{
    auto outcome = change(m_store);
    if (outcome) {
        // A change that is kept answers the one that was not.
        setOperationError(std::nullopt);
        emit storeChanged();
    } else {
        // The store keeps what it had; the panel says the change was not kept.
        qCWarning(workspacesLog) << "Workspace store change failed:" << message(outcome.error());
        setOperationError(outcome.error());
    }
    return outcome;
}

// MARK: opening

QCoro::Task<std::optional<WorkspaceRestoreResult>>
WorkspacesViewModel::openWorkspace(QUuid id, WorkspaceEnvironmentProviding& environment)
{
    // While one open runs, a further one is turned away with no result, as is an unknown id.
    // Neither touches the plan or the last result.
    if (m_isRestoring)
        co_return std::nullopt;
    // A copy of its own, since the store may change during the waits below.
    const std::optional<Workspace> workspace = m_store.workspace(id);
    if (!workspace)
        co_return std::nullopt;
    setIsRestoring(true);

    // The check and the take of the reservation happen with no wait between them.
    std::optional<QString> conflictReason;
    std::optional<QString> reserved;
    const WorkspaceSimulatorOutcome outcome =
        workspace->simulatorPreference.resolve(environment.simulatorDevices(), environment.selectedSimulatorUDID());
    // When no simulator is resolved, nothing is reserved and there is no conflict; the plan is
    // made all the same.
    if (const WorkspaceSimulatorResolution* chosen = outcome.resolved()) {
        if (m_restoreGate.acquire(chosen->device.udid, restoreOwnerTag))
            reserved = chosen->device.udid;
        else
            conflictReason = restoreConflictMessage;
    }

    const QPointer<WorkspacesViewModel> self(this);
    // A refused reservation does not stop the planning: the reason goes into the plan, which is
    // published for the panel to show, and only the run is left out. Nothing was reserved on that
    // path, so nothing is released.
    auto planning = WorkspaceRestorePlan::make(*workspace, environment, conflictReason);
    WorkspaceRestorePlan plan = co_await planning;
    if (!self)
        co_return std::nullopt;
    // Published as a copy, because the plan itself is moved into the run below.
    setCurrentPlan(plan);
    if (conflictReason) {
        setIsRestoring(false);
        co_return std::nullopt;
    }

    auto running = WorkspaceRestore::run(std::move(plan), environment);
    WorkspaceRestoreResult result = co_await running;
    if (!self)
        co_return std::nullopt;
    setLastRestoreResult(result);
    // Only a real open is marked in the store. If that change is not kept, the error is reported,
    // but the result still says the workspace opened.
    if (result.didOpen)
        changeStore([&](WorkspaceStore& store) { return store.markOpened(id); });
    // Released before the flag falls, so that an open started in answer to isRestoringChanged
    // finds the simulator free.
    if (reserved)
        m_restoreGate.release(*reserved, restoreOwnerTag);
    setIsRestoring(false);
    co_return result;
}

QList<WorkspaceCommandSummary> WorkspacesViewModel::commandWorkspaces() const
{
    QList<WorkspaceCommandSummary> summaries;
    for (const Workspace& workspace : m_store.workspaces())
        summaries.append({workspace.id, workspace.name, workspace.targetSummary()});
    return summaries;
}

QCoro::Task<std::optional<WorkspaceCommandOpenResult>>
WorkspacesViewModel::openWorkspace(QUuid id, CommandEnvironmentProviding& environment)
{
    auto* workspaceEnvironment = dynamic_cast<WorkspaceEnvironmentProviding*>(&environment);
    if (!workspaceEnvironment)
        co_return std::nullopt;
    // The cast pointer selects the overload for a WorkspaceEnvironmentProviding, so this does not
    // call itself.
    auto opening = openWorkspace(id, *workspaceEnvironment);
    const std::optional<WorkspaceRestoreResult> result = co_await opening;
    // No result can mean an unknown id, an open already running or a simulator conflict; the
    // caller cannot tell them apart.
    if (!result)
        co_return std::nullopt;
    co_return WorkspaceCommandOpenResult{
        .didOpen = result->didOpen,
        .blockingReason = result->plan.resolution.blockingReason,
        .targetTool = result->plan.targetTool,
    };
}

QCoro::Task<CommandExecutionResult> WorkspacesViewModel::runPinnedAction(WorkspacePinnedAction pin,
                                                                         CommandPaletteViewModel& palette,
                                                                         CommandEnvironmentProviding& environment)
{
    // A pin without an entry has nothing to execute. It is still recorded as a run, so the panel
    // can say why nothing happened.
    if (!pin.entry) {
        const CommandExecutionResult unavailable = CommandExecutionResult::unavailable(
            pin.unavailableReason.value_or(QStringLiteral("Not available right now.")));
        setLastPinnedActionRun(WorkspacePinnedActionRun{pin.id, pin.title, unavailable});
        co_return unavailable;
    }
    const QPointer<WorkspacesViewModel> self(this);
    auto executing = palette.execute(*pin.entry, environment);
    const CommandExecutionResult result = co_await executing;
    // If the model went away during the command, only the record is skipped; the caller still gets
    // the result.
    if (self)
        setLastPinnedActionRun(WorkspacePinnedActionRun{pin.id, pin.title, result});
    co_return result;
}

// MARK: drafts

void WorkspacesViewModel::startNewDraft()
{
    setDraft(Workspace::make());
}

void WorkspacesViewModel::startDraftFromCurrent(const WorkspaceEnvironmentProviding& environment,
                                                std::optional<EdgeTool> tool)
{
    WorkspaceSimulatorPreference preference;
    if (const std::optional<QString> udid = environment.selectedSimulatorUDID()) {
        // Kept even when no listed device matches: the preference then has the exact UDID alone,
        // without type, runtime or name.
        preference.exactUDID = udid;
        for (const SimulatorDevice& device : environment.simulatorDevices()) {
            if (device.udid != *udid)
                continue;
            preference.deviceTypeIdentifier = device.deviceTypeIdentifier;
            preference.runtimeIdentifier = device.runtimeIdentifier;
            preference.deviceName = device.name;
            break;
        }
    }
    std::optional<WorkspaceAppReference> app;
    if (const std::optional<SimulatorApp>& selected = environment.selection().selectedApp()) {
        // A missing and an empty display name are treated alike, and the bundle identifier serves
        // as the name.
        const bool named = selected->displayName && !selected->displayName->isEmpty();
        app = WorkspaceAppReference{selected->bundleIdentifier,
                                    named ? *selected->displayName : selected->bundleIdentifier};
    }
    setDraft(Workspace::make({.simulatorPreference = preference, .appReference = app, .initialTool = tool}));
}

void WorkspacesViewModel::startEditing(const QUuid& id)
{
    // An id the store does not know yields no workspace and so ends any draft there was.
    setDraft(m_store.workspace(id));
}

bool WorkspacesViewModel::saveDraft()
{
    if (!m_draft)
        return false;
    // The trimming is done on a copy: "  Login " is saved as "Login", while a failed save leaves
    // the draft as it was typed.
    Workspace copy = *m_draft;
    copy.name = copy.name.trimmed();
    // Decided by the store, not by how the draft began: a workspace deleted while it was being
    // edited is created again on saving.
    const bool isNew = !m_store.workspace(copy.id);
    const auto saved =
        changeStore([&](WorkspaceStore& store) { return isNew ? store.create(copy) : store.update(copy); });
    // The draft stays after a failure, which keeps the editor open for another try.
    if (!saved) {
        setOperationError(saved.error());
        return false;
    }
    // Cleared only after the store has changed, so the list that replaces the editor already has
    // the saved workspace.
    setDraft(std::nullopt);
    setOperationError(std::nullopt);
    return true;
}

std::optional<Workspace> WorkspacesViewModel::duplicate(const QUuid& id)
{
    auto copy = changeStore([&](WorkspaceStore& store) { return store.duplicate(id); });
    if (!copy)
        return std::nullopt;
    return *copy;
}

void WorkspacesViewModel::confirmDelete()
{
    if (!m_pendingDeleteID)
        return;
    // Copied out first, as the next line empties the field. The request is withdrawn before the
    // store changes, so listeners to storeChanged no longer see it pending.
    const QUuid id = *m_pendingDeleteID;
    setPendingDeleteID(std::nullopt);
    changeStore([&](WorkspaceStore& store) { return store.remove(id); });
    // Only a plan for the deleted workspace is dropped; one for another stays on show.
    if (m_currentPlan && m_currentPlan->workspaceID == id)
        setCurrentPlan(std::nullopt);
}

} // namespace quorvel

#include "moc_WorkspacesViewModel.cpp"
