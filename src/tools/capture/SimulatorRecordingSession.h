#pragma once

#include "platform/CaseValue.h"
#include "tools/capture/RecordingArtifact.h"
#include "tools/capture/RecordingError.h"
#include "tools/capture/SimulatorRecordingService.h"

#include <QDateTime>
#include <QObject>
#include <QUrl>

#include <QCoroTask>

#include <memory>
#include <optional>
#include <variant>

namespace quorvel {

// One recording of one simulator: its state machine, its child and its temporary movie. Made for
// every recording and started once; owned through a shared pointer, since its operations keep it
// alive while they wait. Main thread only.
class SimulatorRecordingSession : public QObject, public std::enable_shared_from_this<SimulatorRecordingSession> {
    Q_OBJECT
public:
    // The cases of State.
    struct StateCases {
        struct Idle {
            bool operator==(const Idle&) const = default;
        };
        // Temporary folder, launch and handshake.
        struct Starting {
            bool operator==(const Starting&) const = default;
        };
        // The child confirmed the recording at `elapsedSince`.
        struct Recording {
            QDateTime elapsedSince;
            bool operator==(const Recording&) const = default;
        };
        // SIGINT sent; waiting for the child to end.
        struct Stopping {
            bool operator==(const Stopping&) const = default;
        };
        // The child has ended; the movie is being validated.
        struct Finalizing {
            bool operator==(const Finalizing&) const = default;
        };
        struct Ready {
            RecordingArtifact artifact;
            bool operator==(const Ready&) const = default;
        };
        // Its temporary movie is already deleted.
        struct Failed {
            RecordingError error;
            bool operator==(const Failed&) const = default;
        };

        using Case = std::variant<Idle, Starting, Recording, Stopping, Finalizing, Ready, Failed>;
    };

    struct State : public CaseValue<StateCases> {
        using CaseValue::CaseValue;
        State() : CaseValue(Idle{}) { }
    };

    SimulatorRecordingSession(RecordingTarget target, RecordingConfiguration configuration,
                              SimulatorRecordingService service);

    const RecordingTarget& target() const { return m_target; }
    const RecordingConfiguration& configuration() const { return m_configuration; }
    const State& state() const { return m_state; }
    const SimulatorRecordingService& service() const { return m_service; }
    const std::shared_ptr<LongRunningProcessHandle>& process() const { return m_process; }
    const std::optional<QUrl>& temporaryURL() const { return m_temporaryURL; }
    const std::optional<QDateTime>& startedAt() const { return m_startedAt; }
    int startGeneration() const { return m_startGeneration; }

    // Acts only in idle: launches the child and waits for its handshake. Every outcome is a state.
    QCoro::Task<void> start();
    // Acts only while recording: interrupts the child, waits for its end and validates the movie.
    QCoro::Task<void> stop();
    // Drops whatever the session holds and returns it to idle; while a stop runs, that stop ends
    // first and its movie is then dropped.
    QCoro::Task<void> discard();

signals:
    // Every change of state(); the panels follow the recording through it.
    void stateChanged();

private:
    void setState(State::Case state);
    void failStart(int generation, const RecordingError& error);
    QCoro::Task<void> finish(std::shared_ptr<LongRunningProcessHandle> process, QUrl temporaryURL, bool discarding);

    const RecordingTarget m_target;
    const RecordingConfiguration m_configuration;
    State m_state;
    const SimulatorRecordingService m_service;
    std::shared_ptr<LongRunningProcessHandle> m_process;
    std::optional<QUrl> m_temporaryURL;
    std::optional<QDateTime> m_startedAt;
    int m_startGeneration = 0;
    bool m_finishing = false;
    bool m_discardWhenFinished = false;
};

} // namespace quorvel
