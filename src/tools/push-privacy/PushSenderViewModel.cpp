/*
 * Keeps the push payload being edited and runs sends one at a time, with each outcome left in the
 * state. Payload, state and recents change through setters that pair the value with its change
 * signal. A send checks payload, target and app in that order, awaits the service, then writes the
 * push to the history and reloads the recents from it.
 */
#include "tools/push-privacy/PushSenderViewModel.h"

#include "tools/push-privacy/PushPreset.h"

#include "platform/Observed.h"
#include "simulator/SimulatorDiscoveryService.h"

#include <QPointer>

namespace quorvel {

// Members are initialised in declaration order, so m_history is ready when m_recents loads from
// it.
PushSenderViewModel::PushSenderViewModel(SharedTargetSelection& selection, PushSenderService service,
                                         PushHistoryStore history, QObject* parent)
    : QObject(parent), m_selection(selection), m_service(std::move(service)), m_history(history),
      m_payloadInput(payloadTemplate(PushPreset::basicAlert)), m_recents(m_history.load())
{ }

void PushSenderViewModel::setPayloadInput(const QString& payload)
{
    setObserved(this, m_payloadInput, payload, &PushSenderViewModel::payloadInputChanged);
}

void PushSenderViewModel::setState(const PushSendState& state)
{
    setObserved(this, m_state, state, &PushSenderViewModel::stateChanged);
}

void PushSenderViewModel::setRecents(const QList<PushHistoryEntry>& recents)
{
    setObserved(this, m_recents, recents, &PushSenderViewModel::recentsChanged);
}

void PushSenderViewModel::loadPayload(const QString& payload)
{
    // Going idle during a send would overwrite Sending, and the guard in send() would then let a
    // second one start.
    if (m_state.isSending())
        return;
    setPayloadInput(payload);
    setState(PushSendState::Idle{});
}

void PushSenderViewModel::formatPayload()
{
    if (m_state.isSending())
        return;
    const auto formatted = PushSenderService::formatPayload(m_payloadInput);
    if (!formatted) {
        setState(formatted.error()); // the text stays as typed
        return;
    }
    setPayloadInput(*formatted);
    setState(PushSendState::Idle{});
}

std::optional<SimulatorDevice> PushSenderViewModel::selectedBootedDevice() const
{
    const std::optional<QString> udid = m_selection.selectedSimulatorUDID();
    if (!udid)
        return std::nullopt;
    for (const SimulatorDevice& device : m_selection.simulatorDiscovery().bootedDevices())
        if (device.udid == *udid)
            return device;
    return std::nullopt;
}

bool PushSenderViewModel::canSend() const
{
    // True is no promise of success: send() repeats these checks and also asks targetProblem().
    return !m_state.isSending() && PushSenderService::validatePayload(m_payloadInput) && selectedBootedDevice()
        && m_selection.isSelectedAppInstalled();
}

QCoro::Task<void> PushSenderViewModel::send()
{
    if (m_state.isSending())
        co_return;
    // The editor can still change during the await; this copy keeps the history entry equal to
    // what was sent.
    const QString payload = m_payloadInput;
    if (const auto valid = PushSenderService::validatePayload(payload); !valid) {
        setState(valid.error());
        co_return;
    }
    const std::optional<SimulatorDevice> device = selectedBootedDevice();
    // Asked before the missing device is reported, so a target problem is not shown as
    // NoSimulator.
    if (const std::optional<QString> problem = m_selection.targetProblem()) {
        setState(PushError(PushError::SimulatorStateUnknown{*problem}));
        co_return;
    }
    if (!device) {
        setState(PushError(PushError::NoSimulator{}));
        co_return;
    }
    const std::optional<QString> bundleIdentifier = m_selection.selectedBundleIdentifier();
    if (!bundleIdentifier || !m_selection.isSelectedAppInstalled()) {
        setState(PushError(PushError::NoApp{}));
        co_return;
    }

    // Set before the await, so a second call made meanwhile returns at the guard above.
    setState(PushSendState::Sending{});
    const QPointer<PushSenderViewModel> self(this);
    auto sending = m_service.send(payload, device->udid, *bundleIdentifier);
    const auto sent = co_await sending;
    // The model may have been destroyed during the await; no member may be touched then.
    if (!self)
        co_return;
    if (!sent) {
        setState(sent.error()); // payload and recents stay as they were
        co_return;
    }
    setState(PushSendState::Success{device->name, *bundleIdentifier});
    m_history.insert(payload, *bundleIdentifier, device->name);
    setRecents(m_history.load());
}

void PushSenderViewModel::removeRecent(const QUuid& id)
{
    m_history.remove(id);
    setRecents(m_history.load());
}

void PushSenderViewModel::clearRecents()
{
    m_history.clear();
    setRecents({});
}

} // namespace quorvel

#include "moc_PushSenderViewModel.cpp"
