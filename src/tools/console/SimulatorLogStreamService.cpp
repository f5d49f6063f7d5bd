#include "tools/console/SimulatorLogStreamService.h"

#include "tools/console/ConsoleLog.h"
#include "tools/console/LogStreamProcess.h"

#include "simulator/SimctlRunner.h"

#include <QCoreApplication>

namespace quorvel {

SimulatorLogStreamService::SimulatorLogStreamService(ProcessFactory makeProcess,
                                                     std::chrono::milliseconds flushInterval, QObject* parent)
    : QObject(parent), m_makeProcess(std::move(makeProcess)), m_flushInterval(flushInterval)
{ }

SimulatorLogStreamService::~SimulatorLogStreamService() = default;

std::shared_ptr<LogStreamProcessProtocol> SimulatorLogStreamService::makeLogStreamProcess()
{
    return LogStreamProcess::make();
}

QStringList SimulatorLogStreamService::logStreamArguments(const QString& udid)
{
    return {QStringLiteral("simctl"), QStringLiteral("spawn"), udid,           QStringLiteral("log"),
            QStringLiteral("stream"), QStringLiteral("--style"), QStringLiteral("ndjson"), QStringLiteral("--level"),
            QStringLiteral("debug")};
}

std::expected<void, ConsoleError> SimulatorLogStreamService::start(const QString& udid)
{
    if (m_process)
        return std::unexpected(ConsoleError(ConsoleError::StreamAlreadyRunning{}));
    const std::uint64_t generation = ++m_generation;

    std::shared_ptr<LogStreamProcessProtocol> process = m_makeProcess();
    // Parsed where it was read; only the buffer is shared with the main thread.
    process->setOnOutputLine([buffer = m_pendingBuffer, generation, trim = m_trimEntry](const std::string& line) {
        if (auto entry = SimulatorLogEntry::parse(line)) {
            if (trim)
                trim(*entry);
            buffer->append(generation, std::move(*entry));
        }
    });
    // Standard error is framed and dropped: only how the child ends reaches the client.
    process->setOnErrorLine([](const std::string&) { });
    const QPointer<SimulatorLogStreamService> self(this);
    process->setOnTermination([self, generation](LogStreamTerminationReason reason) {
        QCoreApplication* application = QCoreApplication::instance();
        if (!application)
            return;
        QMetaObject::invokeMethod(
            application,
            [self, generation, reason] {
                if (self)
                    self->handleTermination(reason, generation);
            },
            Qt::QueuedConnection);
    });

    // The arguments begin with the word simctl, which the request adds itself.
    const ProcessRequest request = simctlRequest(logStreamArguments(udid).mid(1));
    m_commandLog.emplace(request);
    if (auto started = process->start(request.executable, request.arguments); !started) {
        m_commandLog->ended(ProcessRunner::Result(std::unexpected(started.error())));
        m_commandLog.reset();
        qCWarning(consoleLog) << "log stream for" << udid << "did not start:" << started.error().message();
        return std::unexpected(ConsoleError(ConsoleError::ProcessLaunchFailed{started.error().message()}));
    }
    qCInfo(consoleLog) << "log stream started for" << udid;
    m_process = std::move(process);
    auto* timer = new QTimer(this);
    // Precise: a coarse timer may fire early and make more than five batches a second.
    timer->setTimerType(Qt::PreciseTimer);
    timer->setInterval(m_flushInterval);
    connect(timer, &QTimer::timeout, this, &SimulatorLogStreamService::flush);
    timer->start();
    m_flushTimer = timer;
    return {};
}

void SimulatorLogStreamService::stop()
{
    if (!m_process)
        return;
    dropFlushTimer();
    m_process->stop();
    m_process.reset();
    if (m_commandLog)
        m_commandLog->ended(QStringLiteral("stopped"));
    m_commandLog.reset();
    ++m_generation;
    // What the stopped child left pending goes; nothing is sent.
    m_pendingBuffer->drain(m_generation);
    qCInfo(consoleLog) << "log stream stopped";
}

void SimulatorLogStreamService::flush()
{
    QList<SimulatorLogEntry> entries = m_pendingBuffer->drain(m_generation);
    if (!entries.isEmpty())
        send(Entries{std::move(entries)});
}

void SimulatorLogStreamService::handleTermination(const LogStreamTerminationReason& reason, std::uint64_t generation)
{
    if (generation != m_generation || !m_process)
        return; // a stream already stopped or replaced
    dropFlushTimer();
    m_process.reset();
    if (m_commandLog) {
        const auto* exited = std::get_if<LogStreamTerminationReason::Exited>(&reason.value);
        m_commandLog->ended(!exited ? QStringLiteral("stopped")
                                    : ProcessRunner::Output{{}, {}, exited->status, exited->bySignal}.terminationText());
    }
    m_commandLog.reset();
    // The last lines reach the client before the end does.
    flush();
    if (std::holds_alternative<LogStreamTerminationReason::Cancelled>(reason.value)) {
        send(Terminated{.intentional = true, .error = std::nullopt});
        return;
    }
    const auto& exited = std::get<LogStreamTerminationReason::Exited>(reason.value);
    const ConsoleError error(ConsoleError::ProcessExited{exited.status, exited.bySignal});
    qCInfo(consoleLog) << "log stream ended by itself:" << error.logText();
    send(Terminated{.intentional = false, .error = error});
}

void SimulatorLogStreamService::dropFlushTimer()
{
    // Later: this may run inside the timer's own tick.
    if (QTimer* timer = m_flushTimer.data()) {
        timer->stop();
        timer->deleteLater();
    }
    m_flushTimer = nullptr;
}

void SimulatorLogStreamService::send(const Event& event)
{
    // A copy: the handler may replace itself.
    if (const auto onEvent = m_onEvent)
        onEvent(event);
}

} // namespace quorvel
