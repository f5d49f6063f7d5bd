#pragma once

#include "tools/console/ConsoleError.h"
#include "tools/console/PendingLogBuffer.h"
#include "tools/console/SimulatorLogEntry.h"

#include "simulator/SimctlRunner.h"

#include <QList>
#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <variant>

namespace quorvel {

// Streams one simulator's log at a time: starts `simctl spawn <udid> log stream` through the
// runner, has each line of its standard output parsed on the child's reader thread, and hands the
// entries to the main thread in batches, at most one per flush interval; a quiet stream wakes
// nothing. The child is stopped with
// SIGINT, its own orderly end, and killed after the runner's grace period; one still running when
// the service goes is stopped too. Each start and each stop advances a generation, so whatever an
// old child still delivers is dropped. Main thread only; its one client sets onEvent.
class SimulatorLogStreamService : public QObject {
    Q_OBJECT
public:
    // New entries in arrival order; never empty.
    struct Entries {
        QList<SimulatorLogEntry> entries;
        bool operator==(const Entries&) const = default;
    };
    // The current child ended and the service is idle again: intentional after a stop of the child
    // itself, else with processExited.
    struct Terminated {
        bool intentional = false;
        std::optional<ConsoleError> error;
        bool operator==(const Terminated&) const = default;
    };
    using Event = std::variant<Entries, Terminated>;

    static constexpr std::chrono::milliseconds standardFlushInterval{200};

    SimulatorLogStreamService(SimctlRunner runner, std::chrono::milliseconds flushInterval, QObject* parent = nullptr);
    ~SimulatorLogStreamService() override;

    // "simctl", "spawn", <udid>, "log", "stream", "--style", "ndjson", "--level", "debug".
    static QStringList logStreamArguments(const QString& udid);

    void setOnEvent(std::function<void(const Event&)> onEvent) { m_onEvent = std::move(onEvent); }
    // What the client keeps of each entry, applied where the line was parsed, so that the hand-over
    // never holds more than that. Taken by each start; called on the reader threads.
    void setTrimEntry(std::function<void(SimulatorLogEntry&)> trim) { m_trimEntry = std::move(trim); }

    // Starts streaming the simulator's log: streamAlreadyRunning while a stream runs,
    // processLaunchFailed when the child cannot start.
    std::expected<void, ConsoleError> start(const QString& udid);
    // Ends the current stream, if any, without any event; what it left pending is dropped.
    void stop();

    // A stream runs.
    bool hasProcess() const { return m_process != nullptr; }
    std::uint64_t generation() const { return m_generation; }
    // A batch is due: lines have come since the last.
    bool isFlushTimerRunning() const { return m_flushTimer.isActive(); }
    std::chrono::milliseconds flushInterval() const { return m_flushInterval; }

private:
    void scheduleFlush();
    void flush();
    void handleTermination(const ProcessRunner::Result& result, std::uint64_t generation);
    void send(const Event& event);

    SimctlRunner m_runner;
    std::chrono::milliseconds m_flushInterval;
    std::function<void(const Event&)> m_onEvent;
    std::function<void(SimulatorLogEntry&)> m_trimEntry;
    std::uint64_t m_generation = 0;
    std::shared_ptr<ProcessRunner::LongRunningProcess> m_process;
    // Shared with the reader threads, which may still append after the service is gone.
    std::shared_ptr<PendingLogBuffer> m_pendingBuffer = std::make_shared<PendingLogBuffer>();
    QTimer m_flushTimer;
    QElapsedTimer m_sinceFlush;
};

} // namespace quorvel
