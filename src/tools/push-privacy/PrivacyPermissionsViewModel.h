#pragma once

#include "platform/CaseValue.h"
#include "simulator/SimulatorPrivacyAction.h"
#include "simulator/SimulatorPrivacyError.h"
#include "simulator/SimulatorPrivacyService.h"
#include "simulator/SimulatorPrivacyServiceType.h"

#include "selection/SharedTargetSelection.h"
#include "simulator/SimulatorDevice.h"

#include <QObject>
#include <QString>

#include <QCoroTask>

#include <memory>
#include <optional>
#include <stop_token>
#include <variant>

namespace quorvel {

// A booted simulator and an installed app on it: what a privacy change acts on.
struct PrivacyTarget {
    QString simulatorUDID;
    QString simulatorName;
    QString bundleIdentifier;
    QString appName;
    bool operator==(const PrivacyTarget&) const = default;
};

// The change that is running.
struct PrivacyActivity {
    SimulatorPrivacyAction action;
    SimulatorPrivacyServiceType service;
    PrivacyTarget target;
    bool operator==(const PrivacyActivity&) const = default;
};

// The cases of PrivacyOutcome.
struct PrivacyOutcomeCases {
    struct Success {
        QString text;
        bool operator==(const Success&) const = default;
    };
    struct Info {
        QString text;
        bool operator==(const Info&) const = default;
    };
    struct Failure {
        SimulatorPrivacyError error;
        bool operator==(const Failure&) const = default;
    };
    using Case = std::variant<Success, Info, Failure>;
};

struct PrivacyOutcome : public CaseValue<PrivacyOutcomeCases> {
    using CaseValue::CaseValue;
    PrivacyOutcome() : CaseValue(Success{}) { }
};

// The last outcome with the target it was produced for.
struct PrivacyOutcomeRecord {
    PrivacyTarget target;
    PrivacyOutcome outcome;
    bool operator==(const PrivacyOutcomeRecord&) const = default;
};

// A Reset All waiting for the user's confirmation.
struct PendingPrivacyReset {
    PrivacyTarget target;
    bool operator==(const PendingPrivacyReset&) const = default;
};

// The handle of a change started from the panel; cancelling it stops the change.
class PrivacyChangeTask {
public:
    void cancel() { m_stop.request_stop(); }
    bool isCancelled() const { return m_stop.stop_requested(); }
    std::stop_token token() const { return m_stop.get_token(); }

private:
    std::stop_source m_stop;
};

// The Privacy & Permissions tool: resolves the shared selection into one target, runs one change
// at a time, holds a Reset All until it is confirmed and checks the target again before it runs,
// and keeps the last outcome with its target. Main thread only.
class PrivacyPermissionsViewModel : public QObject {
    Q_OBJECT
public:
    PrivacyPermissionsViewModel(SharedTargetSelection& selection, SimulatorPrivacyService service,
                                QObject* parent = nullptr);

    SharedTargetSelection& selection() const { return m_selection; }
    const SimulatorPrivacyService& service() const { return m_service; }

    const std::optional<PrivacyActivity>& activity() const { return m_activity; }
    const std::optional<PrivacyOutcomeRecord>& outcomeRecord() const { return m_outcomeRecord; }
    const std::optional<PendingPrivacyReset>& pendingReset() const { return m_pendingReset; }
    void setPendingReset(const std::optional<PendingPrivacyReset>& pending);
    const std::shared_ptr<PrivacyChangeTask>& task() const { return m_task; }
    void setTask(std::shared_ptr<PrivacyChangeTask> task);

    // The booted device whose UDID is the selected one.
    std::optional<SimulatorDevice> selectedDevice() const;
    // Why there is no target, the first that applies; nothing when there is one.
    std::optional<SimulatorPrivacyError> targetIssue() const;
    std::optional<PrivacyTarget> currentTarget() const;
    bool isBusy() const { return m_activity.has_value(); }
    bool canStartAction() const { return !isBusy() && currentTarget().has_value(); }
    // The progress line of the running change; empty when idle.
    QString activityText() const;
    static QString activityText(const PrivacyActivity& activity);
    // The stored outcome while its target is the current one.
    std::optional<PrivacyOutcome> visibleOutcome() const;

    // Restores a simulator choice when there is none, then drops a pending reset whose target is
    // no longer the current one.
    void refreshTarget();
    // A row's change. Reset of `all` does nothing here: it goes through the confirmation.
    QCoro::Task<void> apply(SimulatorPrivacyAction action, SimulatorPrivacyServiceType service,
                            std::stop_token stop = {});
    // Starts a change on the current target: refused while busy or without a target; grant or
    // revoke of `all` records its failure instead.
    std::optional<PrivacyTarget> beginActivity(SimulatorPrivacyAction action, SimulatorPrivacyServiceType service);
    QCoro::Task<void> execute(SimulatorPrivacyAction action, SimulatorPrivacyServiceType service, PrivacyTarget target,
                              std::stop_token stop = {});
    // The confirmed Reset All: runs only when `target` is still the current one.
    QCoro::Task<void> confirmResetAll(PrivacyTarget target, std::stop_token stop = {});

    static QString successText(SimulatorPrivacyAction action, SimulatorPrivacyServiceType service,
                               const PrivacyTarget& target);

signals:
    void activityChanged();
    void outcomeRecordChanged();
    void pendingResetChanged();
    void taskChanged();

private:
    void setActivity(const std::optional<PrivacyActivity>& activity);
    void setOutcomeRecord(const std::optional<PrivacyOutcomeRecord>& record);

    SharedTargetSelection& m_selection;
    SimulatorPrivacyService m_service;

    std::optional<PrivacyActivity> m_activity;
    std::optional<PrivacyOutcomeRecord> m_outcomeRecord;
    std::optional<PendingPrivacyReset> m_pendingReset;
    std::shared_ptr<PrivacyChangeTask> m_task;
};

} // namespace quorvel
