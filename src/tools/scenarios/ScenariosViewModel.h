#pragma once

#include "selection/SharedTargetSelection.h"
#include "simulator/SimulatorMutationGate.h"
#include "tools/scenarios/ScenarioCommandsLink.h"
#include "tools/scenarios/ScenarioExecutor.h"
#include "tools/scenarios/ScenarioLibrary.h"
#include "tools/scenarios/ScenarioPreflight.h"

#include <QObject>
#include <QPointer>

#include <QCoroTask>

#include <functional>
#include <memory>
#include <optional>
#include <stop_token>

namespace quorvel {

// The scenario being run: its plan, one result per step and whether Cancel is still offered.
struct ScenarioRunActivity {
    ScenarioExecutionPlan plan;
    QList<ScenarioStepResult> stepResults;
    bool canCancel = true; // once false, false for the rest of the run

    // Plans compare by id only.
    bool operator==(const ScenarioRunActivity& other) const
    {
        return plan.id == other.plan.id && stepResults == other.stepResults && canCancel == other.canCancel;
    }
};

// The Scenarios tool's model: the library, the draft in the editor, the pending deletion, the
// preparation, the plan awaiting confirmation, the running scenario and the last result. The
// one place a run starts (under the gates) and finishes. The command palette lists and runs the
// stored scenarios through it. Main thread only.
class ScenariosViewModel : public QObject, public ScenarioCommandsLink {
    Q_OBJECT

public:
    static inline const QString runOwnerTag = QStringLiteral("scenario-run");
    static inline const QString resetOwnerTag = QStringLiteral("scenario-reset");

    // `runGate` is this model's own; `sharedMutationGate` is the one the Apps and App Data tools take.
    ScenariosViewModel(SharedTargetSelection& selection, ScenarioLibrary library, ScenarioPreflight preflight,
                       ScenarioExecutor executor, SimulatorMutationGate& runGate,
                       SimulatorMutationGate& sharedMutationGate, QObject* parent = nullptr);
    ~ScenariosViewModel() override;

    const ScenarioLibrary& library() const { return m_library; }
    const ScenarioPreflight& preflight() const { return m_preflight; }
    const std::optional<ScenarioDefinition>& draft() const { return m_draft; }
    const std::optional<QUuid>& pendingDeleteID() const { return m_pendingDeleteID; }
    const QList<ScenarioPreflightIssue>& preflightIssues() const { return m_preflightIssues; }
    const std::optional<ScenarioExecutionPlan>& pendingPlan() const { return m_pendingPlan; }
    const std::optional<ScenarioRunActivity>& activeRun() const { return m_activeRun; }
    const std::optional<ScenarioResult>& lastResult() const { return m_lastResult; }
    const std::optional<QString>& runRefusedMessage() const { return m_runRefusedMessage; }
    // Why the last change of the library was not kept; the library shows what is stored.
    const std::optional<QString>& saveFailedMessage() const { return m_saveFailedMessage; }
    const std::optional<QUuid>& preparingScenarioID() const { return m_preparingScenarioID; }
    bool isRunning() const { return m_activeRun.has_value(); }
    bool isPreparing() const { return m_preparingScenarioID.has_value(); }
    bool canCancel() const { return m_activeRun && m_activeRun->canCancel && m_cancelCurrent; }

    // The views' bindings: the editor writes the draft; dismissals clear the rest.
    void setDraft(std::optional<ScenarioDefinition> draft);
    void setPendingDeleteID(std::optional<QUuid> id);
    void setPendingPlan(std::optional<ScenarioExecutionPlan> plan);
    void setLastResult(std::optional<ScenarioResult> result);
    void setRunRefusedMessage(std::optional<QString> message);
    void setSaveFailedMessage(std::optional<QString> message);

    // Preflight, then confirmation or a direct start. Nothing while another preparation runs;
    // otherwise the preparation, which callers may drop.
    std::optional<QCoro::Task<void>> runScenario(ScenarioDefinition definition);
    void confirmPendingRun();
    // The palette's: the readable scenarios, and a run of the one stored under the id.
    QList<ScenarioCommandSummary> commandScenarios() const override;
    void runScenario(const QUuid& id) override;
    // Takes the gates and starts the run; refused with a message when a gate is held or another
    // run is being tracked.
    void run(ScenarioExecutionPlan plan);
    void cancelRun();

    void newDraft();
    void editScenario(const QUuid& id);
    void duplicateScenario(const QUuid& id);
    void confirmDelete();
    bool saveDraft();
    void removeStep(const QUuid& id);

    static inline const QString sameSimulatorRefusal =
        QStringLiteral("Another scenario is already running on this simulator.");
    static inline const QString sharedGateRefusal =
        QStringLiteral("Apps or App Data & Reset is already changing this simulator.");
    static inline const QString otherRunRefusal =
        QStringLiteral("Another scenario is still running. Wait for it to finish, or cancel it.");

signals:
    void libraryChanged();
    void draftChanged();
    void pendingDeleteIDChanged();
    void preflightIssuesChanged();
    void pendingPlanChanged();
    void activeRunChanged();
    void lastResultChanged();
    void runRefusedMessageChanged();
    void saveFailedMessageChanged();
    void preparingScenarioIDChanged();

private:
    struct RunHandle {
        std::stop_source stop;
    };

    QCoro::Task<void> prepare(ScenarioDefinition definition, std::optional<QString> udid,
                              std::optional<SimulatorApp> app);
    static QCoro::Task<void> execute(QPointer<ScenariosViewModel> model, ScenarioExecutor executor,
                                     ScenarioExecutionPlan plan, std::optional<QUuid> resetStepID, bool holdsResetGate,
                                     std::shared_ptr<RunHandle> handle);
    void applyProgress(qsizetype index, const ScenarioStepResult& result, const std::optional<QUuid>& resetStepID);
    void finishRun(ScenarioResult result, const ScenarioExecutionPlan& plan, bool holdsResetGate,
                   const std::shared_ptr<RunHandle>& handle);
    void setPreflightIssues(QList<ScenarioPreflightIssue> issues, std::optional<QUuid> scenarioID = std::nullopt);
    void setActiveRun(std::optional<ScenarioRunActivity> run);
    void setPreparingScenarioID(std::optional<QUuid> id);
    template <typename F>
    auto mutateLibrary(F&& change);

    ScenarioLibrary m_library;
    std::optional<ScenarioDefinition> m_draft;
    std::optional<QUuid> m_pendingDeleteID;
    QList<ScenarioPreflightIssue> m_preflightIssues;
    std::optional<QUuid> m_preflightIssuesScenarioID; // the scenario they are about
    std::optional<ScenarioExecutionPlan> m_pendingPlan;
    std::optional<ScenarioRunActivity> m_activeRun;
    std::optional<ScenarioResult> m_lastResult;
    std::optional<QString> m_runRefusedMessage;
    std::optional<QString> m_saveFailedMessage;
    SharedTargetSelection& m_selection;
    ScenarioPreflight m_preflight;
    ScenarioExecutor m_executor;
    SimulatorMutationGate& m_runGate;
    SimulatorMutationGate& m_sharedMutationGate;
    std::shared_ptr<RunHandle> m_runningTask; // the tracked run
    std::function<void()> m_cancelCurrent;
    std::optional<QUuid> m_preparingScenarioID;
};

} // namespace quorvel
