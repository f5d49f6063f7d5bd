/*
 * Turns the shared simulator and app selection into a single target and runs one privacy change on
 * it at a time. A change passes through beginActivity, which claims the model by setting the
 * activity, and then execute, which awaits the service, clears the activity and records the
 * outcome. Reset of all services enters through confirmResetAll, the other changes through apply.
 * Targets are recomputed from the selection on each call and compared by value, which is how a
 * stale outcome or pending reset is recognised.
 */
#include "tools/push-privacy/PrivacyPermissionsViewModel.h"

#include "platform/Observed.h"
#include "simulator/SimulatorDiscoveryService.h"

#include <QPointer>

namespace quorvel {

namespace {

using E = SimulatorPrivacyError;

const QString ellipsis = QStringLiteral("\u2026");

} // namespace

// The selection is kept by reference and must outlive this object; the service is moved in and
// owned.
PrivacyPermissionsViewModel::PrivacyPermissionsViewModel(SharedTargetSelection& selection,
                                                         SimulatorPrivacyService service, QObject* parent)
    : QObject(parent), m_selection(selection), m_service(std::move(service))
{ }

void PrivacyPermissionsViewModel::setActivity(const std::optional<PrivacyActivity>& activity)
{
    setObserved(this, m_activity, activity, &PrivacyPermissionsViewModel::activityChanged);
}

void PrivacyPermissionsViewModel::setOutcomeRecord(const std::optional<PrivacyOutcomeRecord>& record)
{
    setObserved(this, m_outcomeRecord, record, &PrivacyPermissionsViewModel::outcomeRecordChanged);
}

void PrivacyPermissionsViewModel::setPendingReset(const std::optional<PendingPrivacyReset>& pending)
{
    setObserved(this, m_pendingReset, pending, &PrivacyPermissionsViewModel::pendingResetChanged);
}

void PrivacyPermissionsViewModel::setTask(std::shared_ptr<PrivacyChangeTask> task)
{
    setObserved(this, m_task, std::move(task), &PrivacyPermissionsViewModel::taskChanged);
}

// A listed device whose state is not booted is passed over even when its UDID matches.
std::optional<SimulatorDevice> PrivacyPermissionsViewModel::selectedDevice() const
{
    const std::optional<QString> udid = m_selection.selectedSimulatorUDID();
    if (!udid)
        return std::nullopt;
    for (const SimulatorDevice& device : m_selection.simulatorDiscovery().bootedDevices())
        if (device.udid == *udid && device.state == SimulatorState::booted)
            return device;
    return std::nullopt;
}

// The checks run from simulator to app, so with neither selected the result is
// SimulatorNotSelected, and the app is reported only once a booted device is found.
std::optional<SimulatorPrivacyError> PrivacyPermissionsViewModel::targetIssue() const
{
    if (const std::optional<QString> problem = m_selection.targetProblem())
        return E(E::SimulatorStateUnknown{*problem});
    if (!m_selection.selectedSimulatorUDID())
        return E(E::SimulatorNotSelected{});
    if (!selectedDevice())
        return E(E::SimulatorNotBooted{});
    const std::optional<QString> bundleIdentifier = m_selection.selectedBundleIdentifier();
    if (!bundleIdentifier)
        return E(E::AppNotSelected{});
    if (!m_selection.selectedApp())
        return E(E::AppNotInstalled{*bundleIdentifier});
    return std::nullopt;
}

std::optional<PrivacyTarget> PrivacyPermissionsViewModel::currentTarget() const
{
    if (targetIssue())
        return std::nullopt;
    const std::optional<SimulatorDevice> device = selectedDevice();
    const std::optional<SimulatorApp>& app = m_selection.selectedApp();
    // Both optionals are dereferenced below, so they are tested here as well as through
    // targetIssue.
    if (!device || !app)
        return std::nullopt;
    return PrivacyTarget{device->udid, device->name, app->bundleIdentifier, app->label()};
}

QString PrivacyPermissionsViewModel::activityText(const PrivacyActivity& activity)
{
    // The wording for all services ignores the action, since beginActivity lets only reset through
    // for them.
    if (activity.service == SimulatorPrivacyServiceType::all)
        return QStringLiteral("Resetting all permissions for ") + activity.target.appName + ellipsis;
    return title(activity.action) + QLatin1Char(' ') + title(activity.service) + QStringLiteral(" for ")
        + activity.target.appName + ellipsis;
}

QString PrivacyPermissionsViewModel::activityText() const
{
    return m_activity ? activityText(*m_activity) : QString();
}

std::optional<PrivacyOutcome> PrivacyPermissionsViewModel::visibleOutcome() const
{
    // With no current target the comparison is also unequal, so the outcome is hidden. The record
    // itself stays and shows again if the same target returns before another change replaces it.
    if (!m_outcomeRecord || m_outcomeRecord->target != currentTarget())
        return std::nullopt;
    return m_outcomeRecord->outcome;
}

void PrivacyPermissionsViewModel::refreshTarget()
{
    // The restore comes first because it can change the current target that the pending reset is
    // compared with.
    m_selection.restoreSimulatorSelectionIfNeeded();
    if (m_pendingReset && m_pendingReset->target != currentTarget())
        setPendingReset(std::nullopt);
}

QCoro::Task<void> PrivacyPermissionsViewModel::apply(SimulatorPrivacyAction action, SimulatorPrivacyServiceType service,
                                                     std::stop_token stop)
{
    if (action == SimulatorPrivacyAction::reset && service == SimulatorPrivacyServiceType::all)
        co_return;
    const std::optional<PrivacyTarget> target = beginActivity(action, service);
    if (!target)
        co_return;
    auto executing = execute(action, service, *target, std::move(stop));
    co_await executing;
}

// Everything here happens without suspending, so a second call made while the first change awaits
// the service finds the model busy and is refused.
std::optional<PrivacyTarget> PrivacyPermissionsViewModel::beginActivity(SimulatorPrivacyAction action,
                                                                        SimulatorPrivacyServiceType service)
{
    if (isBusy())
        return std::nullopt;
    const std::optional<PrivacyTarget> target = currentTarget();
    // Grant or revoke of all services never reaches the service. Without a target there is nothing
    // to file the failure under, so none is recorded.
    if (service == SimulatorPrivacyServiceType::all && action != SimulatorPrivacyAction::reset) {
        if (target)
            setOutcomeRecord(PrivacyOutcomeRecord{
                *target, PrivacyOutcome{PrivacyOutcome::Failure{E::UnsupportedAction{action, service}}}});
        return std::nullopt;
    }
    if (!target)
        return std::nullopt;
    // The activity is set before the old outcome is dropped, so the model is never idle and
    // without an outcome between the two steps.
    setActivity(PrivacyActivity{action, service, *target});
    setOutcomeRecord(std::nullopt);
    return target;
}

// Expects beginActivity to have succeeded, as it does not check for a running change itself. The
// target is taken by value so that it survives the suspension and a selection change meanwhile.
QCoro::Task<void> PrivacyPermissionsViewModel::execute(SimulatorPrivacyAction action,
                                                       SimulatorPrivacyServiceType service, PrivacyTarget target,
                                                       std::stop_token stop)
{
    // The model may be destroyed while the service call is awaited. The guard is a local of the
    // coroutine, so it can be tested before any member is touched; the result is then discarded.
    const QPointer<PrivacyPermissionsViewModel> self(this);
    auto performing =
        m_service.perform(action, service, target.bundleIdentifier, target.simulatorUDID, std::move(stop));
    const SimulatorPrivacyService::Result result = co_await performing;
    if (!self)
        co_return;
    PrivacyOutcome outcome;
    if (result)
        outcome.value = PrivacyOutcome::Success{successText(action, service, target)};
    else if (result.error().is<E::OperationCancelled>())
        outcome.value = PrivacyOutcome::Info{result.error().message()};
    else
        outcome.value = PrivacyOutcome::Failure{result.error()};
    setActivity(std::nullopt);
    setOutcomeRecord(PrivacyOutcomeRecord{std::move(target), std::move(outcome)});
}

QCoro::Task<void> PrivacyPermissionsViewModel::confirmResetAll(PrivacyTarget target, std::stop_token stop)
{
    // The user confirmed this exact target, so a different app, simulator or even display name, or
    // no target at all, stops the reset.
    if (currentTarget() != target) {
        setOutcomeRecord(PrivacyOutcomeRecord{
            std::move(target),
            PrivacyOutcome{PrivacyOutcome::Info{QStringLiteral("The selection changed. Nothing was reset.")}}});
        co_return;
    }
    const std::optional<PrivacyTarget> begun =
        beginActivity(SimulatorPrivacyAction::reset, SimulatorPrivacyServiceType::all);
    // A change already running ends the call here and leaves the stored outcome as it was.
    if (!begun)
        co_return;
    auto executing = execute(SimulatorPrivacyAction::reset, SimulatorPrivacyServiceType::all, *begun, std::move(stop));
    co_await executing;
}

QString PrivacyPermissionsViewModel::successText(SimulatorPrivacyAction action, SimulatorPrivacyServiceType service,
                                                 const PrivacyTarget& target)
{
    const QString& app = target.appName;
    // Tested before the action, so all services give "Reset all permissions for Notes. It will ask
    // again on next use." for an app named Notes.
    if (service == SimulatorPrivacyServiceType::all)
        return QStringLiteral("Reset all permissions for ") + app + QStringLiteral(". It will ask again on next use.");
    switch (action) {
    case SimulatorPrivacyAction::reset:
        return QStringLiteral("Reset ") + title(service) + QStringLiteral(" for ") + app
            + QStringLiteral(". It will ask again on next use.");
    case SimulatorPrivacyAction::revoke:
        return QStringLiteral("Revoked ") + title(service) + QStringLiteral(" for ") + app
            + QStringLiteral(". Requests are denied without a prompt.");
    case SimulatorPrivacyAction::grant:
        return QStringLiteral("Granted ") + title(service) + QStringLiteral(" to ") + app
            + QStringLiteral(". If it was running, iOS may have terminated it.");
    }
    // Reached only by a value outside the three cases; the switch has no default.
    return {};
}

} // namespace quorvel

#include "moc_PrivacyPermissionsViewModel.cpp"
