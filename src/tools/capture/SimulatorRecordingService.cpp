/*
 * Decides whether a launched child really began recording and whether it ended after an interrupt.
 * Each of these two waits starts a pair of small coroutines that race to resolve one shared
 * signal: one follows the child's end, the other polls against a deadline, and the loser's result
 * is dropped. The caller must interrupt the child before waitForExit(), which only waits. The
 * service also holds the folder for temporary movies and remembers whether it made that folder up
 * itself, a flag that the steps preparing and removing the folder are given.
 */
#include "tools/capture/SimulatorRecordingService.h"

#include "platform/TruncatedErrorMessage.h"
#include "tools/capture/CaptureFolders.h"
#include "tools/capture/CaptureLog.h"
#include "tools/capture/SingleAssignmentSignal.h"

#include "simulator/SimctlRunner.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <qcorotimer.h>

#include <cmath>
#include <limits>
#include <variant>

namespace quorvel {
namespace {

constexpr double defaultTimeout = 15.0;
const QString startedMarker = QStringLiteral("Recording started");
const QString busyText = QStringLiteral("Host recording is already in progress");

// Seconds a deadline may use: finite, not negative, in range of a QDateTime offset.
double checkedTimeout(double seconds, const char* name)
{
    // Zero passes and makes the deadline due at the first check; NaN, infinity and -1 fall through
    // to 15 s. The upper bound keeps the later conversion to milliseconds well inside a qint64.
    if (std::isfinite(seconds) && seconds >= 0 && seconds <= double(std::numeric_limits<std::int32_t>::max()))
        return seconds;
    qCWarning(captureLog) << "A recording" << name << "of" << seconds << "s is not usable; using" << defaultTimeout
                          << "s";
    return defaultTimeout;
}

QDateTime deadlineAfter(const QDateTime& start, double seconds)
{
    return start.addMSecs(static_cast<qint64>(std::llround(seconds * 1000.0)));
}

using Handshake = SingleAssignmentSignal<std::monostate, RecordingError>;
using Exit = SingleAssignmentSignal<ProcessRunner::Output, RecordingError>;

// Reads the child's standard error so far until the marker shows or the deadline passes.
QCoro::Task<void> watchStandardError(std::shared_ptr<LongRunningProcessHandle> child,
                                     std::shared_ptr<Handshake> handshake, QDateTime deadline,
                                     std::function<QDateTime()> now, std::chrono::milliseconds interval)
{
    while (!handshake->isResolved()) {
        // The deadline is checked before the text: with a time-out of 0 the first pass gives
        // StartHandshakeTimedOut even when the marker is already there.
        if (now() >= deadline) {
            handshake->resolve(std::unexpected(RecordingError::StartHandshakeTimedOut{}));
            co_return;
        }
        if (QString::fromUtf8(child->currentStandardError()).contains(startedMarker)) {
            handshake->resolve(std::monostate{});
            co_return;
        }
        auto sleeping = QCoro::sleepFor(interval);
        co_await sleeping;
    }
}

// Waits for the child's end and reads from its standard error how the start went.
QCoro::Task<void> watchExitDuringHandshake(std::shared_ptr<LongRunningProcessHandle> child,
                                           std::shared_ptr<Handshake> handshake)
{
    auto waiting = child->wait();
    const ProcessRunner::Result ended = co_await waiting;
    if (!ended) {
        handshake->resolve(std::unexpected(RecordingError::LaunchFailed{ended.error().message()}));
        co_return;
    }
    const QString text = QString::fromUtf8(ended->stderrData);
    // The marker is tested first: a child that confirmed and then ended between two polls still
    // counts as started, whatever else it wrote.
    if (text.contains(startedMarker))
        handshake->resolve(std::monostate{});
    else if (text.contains(busyText))
        handshake->resolve(std::unexpected(RecordingError::SimulatorRecordingResourceBusy{}));
    else
        handshake->resolve(
            std::unexpected(RecordingError::LaunchFailed{SimulatorRecordingService::launchFailureReason(text)}));
}

// An error from wait() is replaced by GracefulStopTimedOut, so the session cancels the child and
// deletes its movie just as after a missed deadline.
QCoro::Task<void> watchExitAfterInterrupt(std::shared_ptr<LongRunningProcessHandle> child, std::shared_ptr<Exit> exit)
{
    auto waiting = child->wait();
    const ProcessRunner::Result ended = co_await waiting;
    if (ended)
        exit->resolve(*ended);
    else
        exit->resolve(std::unexpected(RecordingError::GracefulStopTimedOut{}));
}

QCoro::Task<void> watchStopDeadline(std::shared_ptr<Exit> exit, QDateTime deadline, std::function<QDateTime()> now,
                                    std::chrono::milliseconds interval)
{
    while (!exit->isResolved()) {
        if (now() >= deadline) {
            exit->resolve(std::unexpected(RecordingError::GracefulStopTimedOut{}));
            co_return;
        }
        auto sleeping = QCoro::sleepFor(interval);
        co_await sleeping;
    }
}

} // namespace

// Replaces an empty clock with the system's, so m_now can be called without a test, and settles
// both time-outs once. The runner may stay empty until useRunnerUnlessGiven() fills it.
SimulatorRecordingService::SimulatorRecordingService(Options options)
    : m_runner(std::move(options.runner)),
      m_ownsTemporaryDirectory(!options.temporaryDirectory),
      m_startHandshakeTimeout(checkedTimeout(options.startHandshakeTimeout, "start time-out")),
      m_stopTimeout(checkedTimeout(options.stopTimeout, "stop time-out")),
      m_now(options.now ? std::move(options.now) : [] { return QDateTime::currentDateTime(); }),
      m_pollInterval(options.pollInterval)
{
    if (options.temporaryDirectory) {
        m_temporaryDirectory = *options.temporaryDirectory;
    } else {
        m_temporaryDirectory = newCaptureTemporaryDirectory(QStringLiteral("Recordings"));
        // Only a folder the service made up is emptied here; one passed in may hold the caller's
        // files. Sessions hold copies, and copying does not run this constructor, so it leaves
        // their movies alone.
        removeContentsOfDirectory(m_temporaryDirectory);
    }
}

std::expected<void, QString> SimulatorRecordingService::prepareTemporaryDirectory() const
{
    return prepareCaptureDirectory(m_temporaryDirectory, m_ownsTemporaryDirectory);
}

void SimulatorRecordingService::removeTemporaryFile(const QUrl& url) const
{
    const QString path = url.toLocalFile();
    const QFileInfo info(path);
    // isDir() follows symbolic links, so a link to a folder is sent to QFile::remove(), which
    // deletes the link and leaves the folder it points to.
    if (info.isDir() && !info.isSymLink())
        QDir(path).removeRecursively();
    else
        QFile::remove(path);
}

void SimulatorRecordingService::removeTemporaryDirectory() const
{
    removeCaptureDirectory(m_temporaryDirectory, m_ownsTemporaryDirectory);
}

QCoro::Task<std::expected<void, RecordingError>>
SimulatorRecordingService::waitForStartHandshake(std::shared_ptr<LongRunningProcessHandle> child) const
{
    // Shared ownership is needed because the exit watcher may resolve the signal long after this
    // coroutine has returned; that late result is dropped.
    auto handshake = std::make_shared<Handshake>();
    const QDateTime deadline = deadlineAfter(m_now(), m_startHandshakeTimeout);
    // Two watchers race; the first to decide wins. Neither is awaited here: the exit watcher stays
    // parked until the child ends (for a confirmed recording, until it is stopped).
    [[maybe_unused]] auto exitWatcher = watchExitDuringHandshake(child, handshake);
    [[maybe_unused]] auto errorWatcher = watchStandardError(child, handshake, deadline, m_now, m_pollInterval);
    auto waiting = handshake->value();
    auto outcome = co_await waiting;
    if (!outcome)
        co_return std::unexpected(outcome.error());
    co_return {};
}

QCoro::Task<std::expected<ProcessRunner::Output, RecordingError>>
SimulatorRecordingService::waitForExit(std::shared_ptr<LongRunningProcessHandle> child) const
{
    auto exit = std::make_shared<Exit>();
    // The stop time-out runs from this call, not from the start of the recording.
    const QDateTime deadline = deadlineAfter(m_now(), m_stopTimeout);
    [[maybe_unused]] auto exitWatcher = watchExitAfterInterrupt(child, exit);
    [[maybe_unused]] auto deadlineWatcher = watchStopDeadline(exit, deadline, m_now, m_pollInterval);
    auto waiting = exit->value();
    co_return co_await waiting;
}

QString SimulatorRecordingService::launchFailureReason(const QString& standardError)
{
    // Given "Note: x", a line of tabs and "Invalid device", the first two are passed over and the
    // third is returned.
    for (const QString& line : standardError.split(u'\n', Qt::SkipEmptyParts)) {
        if (line.startsWith(QLatin1String("Note:")))
            continue;
        bool blank = true;
        for (const QChar c : line) {
            if (c != u' ' && c != u'\t') {
                blank = false;
                break;
            }
        }
        if (!blank)
            return truncatedErrorMessage(line);
    }
    return QStringLiteral("simctl exited unexpectedly");
}

} // namespace quorvel
