#pragma once

#include "tools/push-privacy/PushHistoryStore.h"
#include "tools/push-privacy/PushSendState.h"
#include "tools/push-privacy/PushSenderService.h"

#include "selection/SharedTargetSelection.h"
#include "simulator/SimulatorDevice.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QUuid>

#include <QCoroTask>

#include <optional>

namespace quorvel {

// The Push tool: the payload being edited, the outcome of the last send and the recent payloads.
// One send at a time; the target is read once, when a send starts. Main thread only.
class PushSenderViewModel : public QObject {
    Q_OBJECT
public:
    // Starts with the Basic Alert template, idle, and the stored recents.
    PushSenderViewModel(SharedTargetSelection& selection, PushSenderService service, PushHistoryStore history,
                        QObject* parent = nullptr);

    const QString& payloadInput() const { return m_payloadInput; }
    void setPayloadInput(const QString& payload);
    const PushSendState& state() const { return m_state; }
    void setState(const PushSendState& state);
    const QList<PushHistoryEntry>& recents() const { return m_recents; }

    SharedTargetSelection& selection() const { return m_selection; }
    const PushSenderService& service() const { return m_service; }
    const PushHistoryStore& history() const { return m_history; }

    // The payload of a preset or a recent row, and idle; nothing while a send runs.
    void loadPayload(const QString& payload);
    // Replaces the payload with its tidy form, or records why it cannot; nothing while a send runs.
    void formatPayload();
    // Not sending, a valid payload, a booted selected simulator and an installed selected app.
    bool canSend() const;
    // Sends the current payload to the selected simulator and app; every outcome ends in state().
    // A request while a send runs is ignored.
    QCoro::Task<void> send();
    // Allowed at any time, also while sending.
    void removeRecent(const QUuid& id);
    void clearRecents();

    // The booted device whose UDID is the selected one, first in discovery order.
    std::optional<SimulatorDevice> selectedBootedDevice() const;

signals:
    void payloadInputChanged();
    void stateChanged();
    void recentsChanged();

private:
    void setRecents(const QList<PushHistoryEntry>& recents);

    SharedTargetSelection& m_selection;
    PushSenderService m_service;
    PushHistoryStore m_history;

    QString m_payloadInput;
    PushSendState m_state;
    QList<PushHistoryEntry> m_recents;
};

} // namespace quorvel
