#include "tools/console/SimulatorLogStreamService.h"

#include "tools/console/ConsoleLog.h"

#include "simulator/SimctlRunner.h"

#include <QCoreApplication>

#include <algorithm>
#include <csignal>

namespace quorvel {

namespace {

// Hands the child's end to the service on the main thread, unless the service has gone meanwhile.
QCoro::Task<void> reportEnd(std::shared_ptr<ProcessRunner::LongRunningProcess> child,
                            QPointer<SimulatorLogStreamService> service,
                            std::function<void(SimulatorLogStreamService&, const ProcessRunner::Result&)> report)
{
    auto waiting = child->wait();
    child.reset(); // the service alone keeps the child
    const ProcessRunner::Result result = co_await waiting;
    if (service)
        report(*service, result);
}

} // namespace

SimulatorLogStreamService::SimulatorLogStreamService(SimctlRunner runner, std::chrono::milliseconds flushInterval,
                                                     QObject* parent)
    : QObject(parent), m_runner(std::move(runner)), m_flushInterval(flushInterval)
{
    // Precise: a coarse timer may fire early and make more than five batches a second.
    m_flushTimer.setTimerType(Qt::PreciseTimer);
    m_flushTimer.setSingleShot(true);
    connect(&m_flushTimer, &QTimer::timeout, this, &SimulatorLogStreamService::flush);
    m_sinceFlush.start();
    // Only lines wake the main thread: a quiet stream runs no timer. Posted events to a service that
    // goes are dropped with it, and none is posted once the destructor has cleared this.
    m_pendingBuffer->setOnFirstPending([this] {
        QMetaObject::invokeMethod(this, [this] { scheduleFlush(); }, Qt::QueuedConnection);
    });
}

SimulatorLogStreamService::~SimulatorLogStreamService()
{
    m_pendingBuffer->setOnFirstPending({});
    // Nobody reads a dropped stream any more.
    if (m_process)
        m_process->cancel();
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

    // The arguments begin with the word simctl, which the request adds itself.
    ProcessRequest request = simctlRequest(logStreamArguments(udid).mid(1));
    // Parsed where it was read; only the buffer is shared with the main thread.
    request.onOutputLine = [buffer = m_pendingBuffer, generation, trim = m_trimEntry](const std::string& line) {
        if (auto entry = SimulatorLogEntry::parse(line)) {
            if (trim)
                trim(*entry);
            buffer->append(generation, std::move(*entry));
        }
    };
    // Standard error is framed and dropped: only how the child ends reaches the client.
    request.onErrorLine = [](const std::string&) { };
    request.stopSignal = SIGINT;
    auto started = m_runner.start(std::move(request));
    if (!started) {
        qCWarning(consoleLog) << "log stream for" << udid << "did not start:" << started.error().message();
        return std::unexpected(ConsoleError(ConsoleError::ProcessLaunchFailed{started.error().message()}));
    }
    qCInfo(consoleLog) << "log stream started for" << udid;
    m_process = std::move(*started);
    reportEnd(m_process, this, [generation](SimulatorLogStreamService& service, const ProcessRunner::Result& result) {
        service.handleTermination(result, generation);
    });
    return {};
}

void SimulatorLogStreamService::stop()
{
    if (!m_process)
        return;
    m_flushTimer.stop();
    m_process->cancel();
    m_process.reset();
    ++m_generation;
    // What the stopped child left pending goes; nothing is sent.
    m_pendingBuffer->drain(m_generation);
    qCInfo(consoleLog) << "log stream stopped";
}

void SimulatorLogStreamService::scheduleFlush()
{
    if (m_flushTimer.isActive())
        return;
    // At most one batch per interval; the first line after a quiet spell goes at once.
    const qint64 remaining = qint64(m_flushInterval.count()) - m_sinceFlush.elapsed();
    m_flushTimer.start(int(std::max<qint64>(remaining, 0)));
}

void SimulatorLogStreamService::flush()
{
    m_flushTimer.stop();
    m_sinceFlush.restart();
    QList<SimulatorLogEntry> entries = m_pendingBuffer->drain(m_generation);
    if (!entries.isEmpty())
        send(Entries{std::move(entries)});
}

void SimulatorLogStreamService::handleTermination(const ProcessRunner::Result& result, std::uint64_t generation)
{
    if (generation != m_generation || !m_process)
        return; // a stream already stopped or replaced
    m_process.reset();
    // The last lines reach the client before the end does.
    flush();
    if (!result && result.error().is<ProcessRunnerError::Cancelled>()) {
        send(Terminated{.intentional = true, .error = std::nullopt});
        return;
    }
    // A child that could not be launched or read ends the stream as a failed launch.
    const ConsoleError error = result
        ? ConsoleError(ConsoleError::ProcessExited{result->terminationStatus, result->terminatedBySignal})
        : ConsoleError(ConsoleError::ProcessLaunchFailed{result.error().message()});
    qCInfo(consoleLog) << "log stream ended by itself:" << error.logText();
    send(Terminated{.intentional = false, .error = error});
}

void SimulatorLogStreamService::send(const Event& event)
{
    // A copy: the handler may replace itself.
    if (const auto onEvent = m_onEvent)
        onEvent(event);
}

} // namespace quorvel

#include "moc_SimulatorLogStreamService.cpp"
