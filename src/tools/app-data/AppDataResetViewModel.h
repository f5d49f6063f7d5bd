#pragma once

#include "tools/AppDataModelLink.h"
#include "tools/app-data/AppDataActivity.h"
#include "tools/app-data/AppDataFileOperations.h"
#include "tools/app-data/AppDataOutcome.h"
#include "tools/app-data/AppDataRecovery.h"
#include "tools/app-data/AppDataResetPlan.h"
#include "tools/app-data/AppDataResetService.h"
#include "tools/app-data/ChosenInstallSource.h"

#include "selection/SharedTargetSelection.h"
#include "simulator/SimulatorAppService.h"
#include "simulator/SimulatorDevice.h"
#include "simulator/SimulatorMutationGate.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>

#include <QCoroTask>

#include <functional>
#include <optional>
#include <stop_token>

namespace quorvel {

// The App Data & Reset tool: prepares resets and installs over the app as plans, holds the plan
// waiting for confirmation, runs confirmed plans through the mutation gate and the step runner with
// live progress and a cancel offered only while nothing has been replaced, keeps the last outcome
// and the Retry Install offer tied to the simulator and app they belong to, and relaunches the app
// or finds its data container. The target is derived from the shared selection on every read.
// One per process; main thread only; nothing is stored across launches but the staged copy of a
// build whose app a run cut short by a crash was removing: once its simulator is the selected one
// and the app is not installed there, the copy is offered as after a failed reinstall.
//
// Operations never throw and never return a result: what they leave in the observed state is the
// result. A stop request on an operation's token is forwarded to the task it runs, as the panel's
// Cancel is.
class AppDataResetViewModel : public QObject, public AppDataModelLink {
    Q_OBJECT
public:
    struct Callbacks {
        // Told after every plan run: the simulator's apps may have changed.
        std::function<void()> onAppsChanged{};
        // Shows a folder in the file manager; revealInFileManager when absent.
        std::function<void(const QString& path)> reveal{};
    };

    // The owner tag under which plan runs hold the mutation gate.
    static QString mutationOwnerTag() { return QStringLiteral("app-data"); }

    AppDataResetViewModel(SharedTargetSelection& selection, AppDataResetService service, SimulatorAppService appService,
                          AppDataFileOperations files, SimulatorMutationGate& gate, Callbacks callbacks,
                          QObject* parent = nullptr);
    ~AppDataResetViewModel() override;

    SharedTargetSelection& selection() const { return m_selection; }
    const AppDataResetService& service() const { return m_service; }
    const SimulatorAppService& appService() const { return m_appService; }
    const AppDataFileOperations& files() const { return m_files; }
    SimulatorMutationGate& gate() const { return m_gate; }

    // Observed state.
    const std::optional<AppDataActivity>& activity() const { return m_activity; }
    const std::optional<AppDataResetPlan>& pendingPlan() const { return m_pendingPlan; }
    // The confirmation closing, by either button or otherwise, sets none.
    void setPendingPlan(const std::optional<AppDataResetPlan>& plan);
    const std::optional<AppDataOutcomeRecord>& outcomeRecord() const { return m_outcomeRecord; }
    const std::optional<AppDataRecovery>& recovery() const { return m_recovery; }
    const std::optional<ChosenInstallSource>& chosenSource() const { return m_chosenSource; }
    bool reinstallFromChosenApp() const { return m_reinstallFromChosenApp; }
    void setReinstallFromChosenApp(bool value);
    bool alsoResetPermissions() const { return m_alsoResetPermissions; }
    void setAlsoResetPermissions(bool value);
    // Cancels the running operation's task; set only while a plan run, relaunch or lookup runs.
    // Every assignment notifies.
    const std::function<void()>& cancelCurrent() const { return m_cancelCurrent; }
    // Opens an app in the Sandbox tool; does nothing until the environment sets it. Every set notifies.
    void setOpenInSandbox(std::function<void(const QString& bundleIdentifier)> openInSandbox) override;

    // Derived from the state and the shared selection on every read.
    // Why there is no target: no simulator, not booted, no app, or an app the listing lacks.
    std::optional<AppDataResetError> targetIssue() const;
    std::optional<SimulatorDevice> bootedSelectedDevice() const;
    std::optional<AppDataTarget> currentTarget() const;
    bool planMatchesSelection(const AppDataResetPlan& plan) const;
    bool isBusy() const { return m_activity.has_value(); }
    // Relaunch and the container actions.
    bool canStartOperation() const;
    // Reset and install-over: a removable user app as target.
    bool canResetTarget() const;
    // "System apps can't be reset or reinstalled." for a target that is not a removable user app.
    std::optional<QString> systemAppNotice() const;
    // The offer while its simulator is the selected one, whatever app is selected.
    std::optional<AppDataRecovery> currentRecovery() const;
    // The outcome for the selected simulator and app, or for the app of a pending offer there.
    std::optional<AppDataOutcome> currentOutcome() const;

    // Restores a simulator choice when none is made, then drops a pending plan and a chosen .app
    // that no longer match the selection.
    void syncWithSelection();
    // Validates a picked .app for the target app; on success it becomes the reset's source.
    void chooseApp(const QUrl& url);
    // Back to the installed build; the chosen .app is forgotten.
    void clearChosenApp();

    // Prepare a plan for the current target; it becomes the pending plan, or its failure the outcome.
    void requestReset(bool relaunch);
    void installOverExisting(const QUrl& url);
    void preparePlan(AppDataResetKind kind, const AppDataTarget& target, AppDataInstallSource source, bool relaunch,
                     bool resetPermissions);
    // Runs the plan when the selection still names its simulator and app; records staleTarget otherwise.
    QCoro::Task<void> confirm(AppDataResetPlan plan, std::stop_token stop = {});
    // Takes the gate, runs the plan and records its result; refused while busy or while the
    // simulator is held.
    QCoro::Task<void> run(AppDataResetPlan plan, std::stop_token stop = {});
    // Installs the app of a failed plan again from `source`, at once and without a confirmation.
    QCoro::Task<void> retryInstall(AppDataResetPlan failedPlan, QUrl source, std::stop_token stop = {});
    void cancelActivity();
    void panelDidDisappear();
    QCoro::Task<void> relaunchApp(std::stop_token stop = {});
    QCoro::Task<void> openDataContainerInSandbox(std::stop_token stop = {});
    QCoro::Task<void> revealDataContainer(std::stop_token stop = {});
    // Unless an operation runs: deletes the offer's staged copy (a chosen .app stays) and drops the
    // offer. Staged copies that no run can use any more go too, whatever runs.
    void discardRecoveryCopy() override;

    // Staged copies left by runs that offered nothing to retry; they go at quit.
    const QList<QUrl>& strayStagedCopies() const { return m_strayStagedCopies; }

    // A staged copy that an earlier run kept for an app it was removing when it ended.
    struct KeptBuild {
        AppDataResetPlan plan;
        QUrl source;
        bool operator==(const KeptBuild&) const = default;
    };
    // Those not offered or discarded yet.
    const QList<KeptBuild>& keptBuilds() const { return m_keptBuilds; }

signals:
    void activityChanged();
    void pendingPlanChanged();
    void outcomeRecordChanged();
    void recoveryChanged();
    void chosenSourceChanged();
    void reinstallFromChosenAppChanged();
    void alsoResetPermissionsChanged();
    void openInSandboxChanged();
    void cancelCurrentChanged();

private:
    void setActivity(std::optional<AppDataActivity> activity);
    void setOutcomeRecord(std::optional<AppDataOutcomeRecord> record);
    void setOutcome(const QString& simulatorUDID, const QString& bundleIdentifier, AppDataOutcome outcome);
    void setRecovery(std::optional<AppDataRecovery> recovery);
    void setChosenSource(std::optional<ChosenInstallSource> source);
    void setCancelCurrent(std::function<void()> cancel);

    std::optional<AppDataTarget> beginActivity(AppDataOperationKind operation);
    void recordProgress(AppDataResetStep step, const QUuid& planID);
    void recordRelaunchStep(AppDataResetStep step, const AppDataTarget& target);
    void finish(const AppDataResetResult& result);
    AppDataOutcome containerLookupOutcome(const SimulatorAppError& error, const AppDataTarget& target) const;
    QCoro::Task<void> adoptKeptBuilds();
    // Offers a kept build of the selected simulator whose app is not installed there; discards one
    // whose app is.
    QCoro::Task<void> offerKeptBuild();
    // Both container actions up to the lookup.
    QCoro::Task<std::optional<std::pair<AppDataTarget, SimulatorAppService::Result<QString>>>>
    locateDataContainer(std::stop_token stop);

    SharedTargetSelection& m_selection;
    AppDataResetService m_service;
    SimulatorAppService m_appService;
    AppDataFileOperations m_files;
    SimulatorMutationGate& m_gate;
    Callbacks m_callbacks;
    // The container last handed to the file manager, and whose it is: a reveal that showed
    // nothing is said in the panel.
    QString m_revealedPath;
    QString m_revealedUDID;
    QString m_revealedBundleIdentifier;

    std::optional<AppDataActivity> m_activity;
    std::optional<AppDataResetPlan> m_pendingPlan;
    std::optional<AppDataOutcomeRecord> m_outcomeRecord;
    std::optional<AppDataRecovery> m_recovery;
    std::optional<ChosenInstallSource> m_chosenSource;
    bool m_reinstallFromChosenApp = false;
    bool m_alsoResetPermissions = false;
    std::function<void(const QString&)> m_openInSandbox = [](const QString&) {
    };
    std::function<void()> m_cancelCurrent;
    std::optional<QString> m_heldMutationUDID;
    QList<QUrl> m_strayStagedCopies;
    QList<KeptBuild> m_keptBuilds;
    bool m_checkingKeptBuild = false;
};

} // namespace quorvel
