#pragma once

#include "simulator/SimulatorMutationGate.h"
#include "tools/workspaces/WorkspaceCommandsLink.h"
#include "tools/workspaces/Workspace.h"
#include "tools/workspaces/WorkspacePinnedAction.h"
#include "tools/workspaces/WorkspaceRestore.h"
#include "tools/workspaces/WorkspaceStore.h"

#include <QObject>
#include <QUuid>

#include <QCoroTask>

#include <optional>

namespace quorvel {

class CommandPaletteViewModel;
class WorkspaceEnvironmentProviding;

// The Workspaces tool's model: the one owner of the store, the only place a workspace is opened
// (one open at a time, its simulator reserved in a gate of its own so that a restore neither
// waits for nor blocks other tools), the editor's draft, the pending deletion and the latest
// pinned-command run. The command palette reaches it as its workspace link. Main thread only.
class WorkspacesViewModel : public QObject, public WorkspaceCommandsLink {
    Q_OBJECT
public:
    static inline const QString restoreOwnerTag = QStringLiteral("workspace-restore");
    static inline const QString restoreConflictMessage =
        QStringLiteral("Another Workspace restore is already in progress on this simulator.");

    explicit WorkspacesViewModel(WorkspaceStore store, QObject* parent = nullptr);
    ~WorkspacesViewModel() override;

    const WorkspaceStore& store() const { return m_store; }
    const std::optional<WorkspaceRestorePlan>& currentPlan() const { return m_currentPlan; }
    const std::optional<WorkspaceRestoreResult>& lastRestoreResult() const { return m_lastRestoreResult; }
    const std::optional<WorkspaceStoreError>& operationError() const { return m_operationError; }
    bool isRestoring() const { return m_isRestoring; }
    const std::optional<Workspace>& draft() const { return m_draft; }
    const std::optional<QUuid>& pendingDeleteID() const { return m_pendingDeleteID; }
    const SimulatorMutationGate& restoreGate() const { return m_restoreGate; }
    const std::optional<WorkspacePinnedActionRun>& lastPinnedActionRun() const { return m_lastPinnedActionRun; }

    // The views' bindings: the editor writes the draft, the list the pending deletion and the
    // dismissal of its alert; a pinned run records its outcome.
    void setDraft(std::optional<Workspace> draft);
    void setPendingDeleteID(std::optional<QUuid> id);
    void setOperationError(std::optional<WorkspaceStoreError> error);
    void setLastPinnedActionRun(std::optional<WorkspacePinnedActionRun> run);

    // Plans the workspace and, unless refused, restores it; records the plan before the run, the
    // result after it, and marks the workspace opened. None at once while another open runs or
    // when the store holds no readable workspace with that id, and none when the simulator is
    // already being restored (the plan then says so).
    QCoro::Task<std::optional<WorkspaceRestoreResult>> openWorkspace(QUuid id,
                                                                     WorkspaceEnvironmentProviding& environment);

    void startNewDraft();
    // Captures the selected simulator and app and the given tool.
    void startDraftFromCurrent(const WorkspaceEnvironmentProviding& environment, std::optional<EdgeTool> tool);
    void startEditing(const QUuid& id);
    // Creates or updates the draft's workspace with its name trimmed; false, with the error set
    // and the draft kept as it was, when the store refused.
    bool saveDraft();
    // A failure is dropped.
    std::optional<Workspace> duplicate(const QUuid& id);
    void confirmDelete();

    // Runs a pinned command through the palette's dispatcher, sharing its refusals, and records
    // the outcome; a pin without a catalogue entry is unavailable and dispatches nothing.
    QCoro::Task<CommandExecutionResult> runPinnedAction(WorkspacePinnedAction pin, CommandPaletteViewModel& palette,
                                                        CommandEnvironmentProviding& environment);

    // WorkspaceCommandsLink
    QList<WorkspaceCommandSummary> commandWorkspaces() const override;
    QCoro::Task<std::optional<WorkspaceCommandOpenResult>>
    openWorkspace(QUuid id, CommandEnvironmentProviding& environment) override;

signals:
    // Every change of the store, equal or not.
    void storeChanged();
    void currentPlanChanged();
    void lastRestoreResultChanged();
    void operationErrorChanged();
    void isRestoringChanged();
    void draftChanged();
    void pendingDeleteIDChanged();
    void lastPinnedActionRunChanged();

private:
    void setCurrentPlan(std::optional<WorkspaceRestorePlan> plan);
    void setLastRestoreResult(std::optional<WorkspaceRestoreResult> result);
    void setIsRestoring(bool value);
    // Runs a change of the store and announces it when it went through.
    template <typename F>
    auto changeStore(F&& change);

    WorkspaceStore m_store;
    std::optional<WorkspaceRestorePlan> m_currentPlan;
    std::optional<WorkspaceRestoreResult> m_lastRestoreResult;
    std::optional<WorkspaceStoreError> m_operationError;
    bool m_isRestoring = false;
    std::optional<Workspace> m_draft;
    std::optional<QUuid> m_pendingDeleteID;
    SimulatorMutationGate m_restoreGate;
    std::optional<WorkspacePinnedActionRun> m_lastPinnedActionRun;
};

} // namespace quorvel
