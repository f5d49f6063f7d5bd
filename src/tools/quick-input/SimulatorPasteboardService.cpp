/*
 * Runs simctl children that write, read or sync one simulator's clipboard, and turns each outcome
 * into a fingerprint or a failure. The public methods hand a copy of the service and their
 * arguments to the static coroutine of the same name. A write runs pbcopy and then one read; a
 * sync runs pbsync and then the read-back, which repeats the read with pauses from m_sleep. A
 * child that can't be run gives the runner's error, and a non-zero exit status goes through
 * commandFailure; reads that serve as a check mostly report either as VerificationFailed.
 */
#include "tools/quick-input/SimulatorPasteboardService.h"

#include "platform/UUIDText.h"

#include "simulator/SimctlRunner.h"

#include <QCoroTimer>
#include <QTimer>

#include <memory>

namespace quorvel {
namespace {

using Error = SimulatorPasteboardError;

// "\r\n" counts as two breaks with an empty line between them, which commandFailure skips like any
// other empty line.
bool isLineBreak(QChar c)
{
    switch (c.unicode()) {
    case u'\n':
    case u'\v':
    case u'\f':
    case u'\r':
    case 0x0085:
    case 0x2028:
    case 0x2029:
        return true;
    default:
        return false;
    }
}

// Separator_Space also takes in such spaces as the no-break space U+00A0; line breaks are left to
// isLineBreak.
bool isBlank(QChar c)
{
    return c == u'\t' || c.category() == QChar::Separator_Space;
}

// Each child gets the service's own time-out.
ProcessRequest request(QStringList arguments)
{
    ProcessRequest made = simctlRequest(std::move(arguments));
    made.timeout = SimulatorPasteboardService::runTimeout;
    return made;
}

} // namespace

SimulatorPasteboardService::SleepClosure SimulatorPasteboardService::liveSleep()
{
    return [](double seconds, std::stop_token stop) -> QCoro::Task<std::expected<void, TaskCancellation>> {
        // A token stopped beforehand ends the call without a timer.
        if (stop.stop_requested())
            co_return std::unexpected(TaskCancellation{});
        // Declared before onStop and so destroyed after it: the stop callback can't run against a
        // timer that is gone.
        auto timer = std::make_unique<QTimer>();
        timer->setSingleShot(true);
        timer->setTimerType(Qt::PreciseTimer);
        // A stop ends the pause at once: the timer fires early, on its own thread.
        std::stop_callback onStop(stop, [target = timer.get()] {
            QMetaObject::invokeMethod(target, [target] { target->start(0); }, Qt::QueuedConnection);
        });
        // Seconds become whole milliseconds, a fraction being cut off: 0.5 gives 500.
        timer->start(std::chrono::milliseconds(qint64(seconds * 1000.0)));
        // QCoro's own timer awaiter: its signal awaiter would bind QTimer's private tag to a null reference.
        co_await timer.get();
        // The timer fires the same way after a full pause and after a stop, so only the token
        // tells which it was.
        if (stop.stop_requested())
            co_return std::unexpected(TaskCancellation{});
        co_return std::expected<void, TaskCancellation>{};
    };
}

const QMap<QString, QString>& SimulatorPasteboardService::copyEnvironment()
{
    // writeTask encodes the text as UTF-8; this locale makes pbcopy take its input as such.
    static const QMap<QString, QString> environment{{QStringLiteral("LANG"), QStringLiteral("en_US.UTF-8")}};
    return environment;
}

// Only the form is checked. "booted", which simctl would take as a device, is refused, while a
// well-formed UUID without a device passes and fails later in the child.
bool SimulatorPasteboardService::isValidUDID(const QString& simulatorUDID)
{
    return parseUUIDText(simulatorUDID).has_value();
}

// For "\n  No device \r\nmore" the first line is empty and skipped, the second gives "  No device
// ", and trimming leaves "No device".
SimulatorPasteboardError SimulatorPasteboardService::commandFailure(const ProcessRunner::Output& output)
{
    // Invalid sequences become U+FFFD.
    const QString text = QString::fromUtf8(output.stderrData);
    QString firstLine;
    qsizetype start = 0;
    // Runs one step past the last character, so that a line without a final break is closed too.
    // Empty text takes that single step and finds nothing.
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i < text.size() && !isLineBreak(text[i]))
            continue;
        if (i > start) {
            firstLine = text.mid(start, i - start);
            break;
        }
        start = i + 1;
    }
    qsizetype begin = 0;
    qsizetype end = firstLine.size();
    while (begin < end && isBlank(firstLine[begin]))
        ++begin;
    while (end > begin && isBlank(firstLine[end - 1]))
        --end;
    const QString message = firstLine.mid(begin, end - begin);
    // A first line of blanks alone ends here as well, even if text follows on a later line. Status
    // 3 gives "simctl exited with status 3."
    if (message.isEmpty())
        return Error::CommandFailed{QStringLiteral("simctl exited with status ")
                                    + QString::number(output.terminationStatus) + QStringLiteral(".")};
    return Error::CommandFailed{message};
}

QCoro::Task<SimulatorPasteboardService::Result<PasteboardFingerprint>>
SimulatorPasteboardService::write(QString text, QString simulatorUDID, std::stop_token stop) const
{
    return writeTask(*this, std::move(text), std::move(simulatorUDID), std::move(stop));
}

QCoro::Task<SimulatorPasteboardService::Result<void>>
SimulatorPasteboardService::writeBytes(QByteArray bytes, QString simulatorUDID, std::stop_token stop) const
{
    return writeBytesTask(*this, std::move(bytes), std::move(simulatorUDID), std::move(stop));
}

QCoro::Task<SimulatorPasteboardService::Result<PasteboardFingerprint>>
SimulatorPasteboardService::read(QString simulatorUDID, std::stop_token stop) const
{
    return readTask(*this, std::move(simulatorUDID), std::move(stop));
}

QCoro::Task<SimulatorPasteboardService::Result<void>>
SimulatorPasteboardService::readBack(QString simulatorUDID, PasteboardFingerprint expected,
                                     SimulatorPasteboardError failure, std::stop_token stop) const
{
    return readBackTask(*this, std::move(simulatorUDID), std::move(expected), std::move(failure), std::move(stop));
}

QCoro::Task<SimulatorPasteboardService::Result<PasteboardFingerprint>>
SimulatorPasteboardService::syncFromHost(QString text, QString simulatorUDID, std::stop_token stop) const
{
    return syncFromHostTask(*this, std::move(text), std::move(simulatorUDID), std::move(stop));
}

QCoro::Task<SimulatorPasteboardService::Result<PasteboardFingerprint>>
SimulatorPasteboardService::writeTask(SimulatorPasteboardService self, QString text, QString udid,
                                      std::stop_token stop)
{
    auto writing = writeBytesTask(self, text.toUtf8(), udid, stop);
    const Result<void> written = co_await writing;
    if (!written)
        co_return std::unexpected(written.error());
    const PasteboardFingerprint expected = PasteboardFingerprint::of(text);

    // One read at once: most writes are there by now.
    auto reading = readTask(self, udid, stop);
    const Result<PasteboardFingerprint> read = co_await reading;
    if (read) {
        if (*read == expected)
            co_return expected;
        co_return std::unexpected(SimulatorPasteboardFailure(Error::WriteNotAccepted{}));
    }
    // The write itself went through, so a pbpaste that fails must not look like a failed pbcopy:
    // the message stays, the case changes.
    if (const auto* failed = read.error().asServiceError<Error::CommandFailed>())
        co_return std::unexpected(SimulatorPasteboardFailure(Error::VerificationFailed{failed->message}));
    if (read.error().as<SimulatorPasteboardError>())
        co_return std::unexpected(read.error());
    // What is left comes from the runner, its cancellation during the read included; only its
    // message is kept.
    co_return std::unexpected(SimulatorPasteboardFailure(Error::VerificationFailed{read.error().message()}));
}

QCoro::Task<SimulatorPasteboardService::Result<void>>
SimulatorPasteboardService::writeBytesTask(SimulatorPasteboardService self, QByteArray bytes, QString udid,
                                           std::stop_token stop)
{
    // Checked before the request is built, so that no other text reaches simctl's arguments.
    if (!isValidUDID(udid))
        co_return std::unexpected(SimulatorPasteboardFailure(Error::InvalidTarget{}));
    ProcessRequest copying = request({QStringLiteral("pbcopy"), udid});
    copying.standardInput = std::move(bytes);
    copying.environmentOverrides = copyEnvironment();
    auto running = self.m_run(std::move(copying), std::move(stop));
    const ProcessRunner::Result result = co_await running;
    if (!result)
        co_return std::unexpected(SimulatorPasteboardFailure(result.error()));
    // Status 0 says only that pbcopy ended well. Whether the text arrived is for the caller to
    // check, as writeTask does.
    if (result->terminationStatus != 0)
        co_return std::unexpected(SimulatorPasteboardFailure(commandFailure(*result)));
    co_return Result<void>{};
}

QCoro::Task<SimulatorPasteboardService::Result<PasteboardFingerprint>>
SimulatorPasteboardService::readTask(SimulatorPasteboardService self, QString udid, std::stop_token stop)
{
    if (!isValidUDID(udid))
        co_return std::unexpected(SimulatorPasteboardFailure(Error::InvalidTarget{}));
    auto running = self.m_run(request({QStringLiteral("pbpaste"), udid}), std::move(stop));
    const ProcessRunner::Result result = co_await running;
    if (!result)
        co_return std::unexpected(SimulatorPasteboardFailure(result.error()));
    if (result->terminationStatus != 0)
        co_return std::unexpected(SimulatorPasteboardFailure(commandFailure(*result)));
    // An empty output is a valid result, the fingerprint of the empty text, so a read-back can
    // also check that a clipboard was cleared.
    co_return PasteboardFingerprint::of(QString::fromUtf8(result->stdoutData));
}

QCoro::Task<SimulatorPasteboardService::Result<void>>
SimulatorPasteboardService::readBackTask(SimulatorPasteboardService self, QString udid,
                                         PasteboardFingerprint expected, SimulatorPasteboardError failure,
                                         std::stop_token stop)
{
    SimulatorPasteboardError last = failure;
    for (int attempt = 1; attempt <= readBackAttempts; ++attempt) {
        // The first read comes at once, so four attempts have three pauses, 1.5 s in all besides
        // the children's own time.
        if (attempt > 1) {
            auto pausing = self.m_sleep(readBackPause, stop);
            const std::expected<void, TaskCancellation> paused = co_await pausing;
            if (!paused)
                co_return std::unexpected(SimulatorPasteboardFailure(paused.error()));
        }
        // Also covers the first attempt, which has no pause to notice the stop.
        if (stop.stop_requested())
            co_return std::unexpected(SimulatorPasteboardFailure(TaskCancellation{}));
        auto reading = readTask(self, udid, stop);
        const Result<PasteboardFingerprint> read = co_await reading;
        if (read) {
            if (*read == expected)
                co_return Result<void>{};
            // Replaces a VerificationFailed from an earlier attempt: if the third pbpaste fails
            // and the fourth reads other content, the result is `failure`.
            last = failure;
            continue;
        }
        const SimulatorPasteboardFailure& error = read.error();
        // A non-zero exit may pass, so it is remembered and the next attempt goes ahead.
        if (const auto* failed = error.asServiceError<Error::CommandFailed>()) {
            last = Error::VerificationFailed{failed->message};
            continue;
        }
        // Another read can't mend these, an invalid target for one, so they go back unchanged.
        if (error.as<TaskCancellation>() || error.as<SimulatorPasteboardError>())
            co_return std::unexpected(error);
        // The runner's own failures (time-out, launch, cancellation) end the loop.
        co_return std::unexpected(SimulatorPasteboardFailure(Error::VerificationFailed{error.message()}));
    }
    co_return std::unexpected(SimulatorPasteboardFailure(last));
}

QCoro::Task<SimulatorPasteboardService::Result<PasteboardFingerprint>>
SimulatorPasteboardService::syncFromHostTask(SimulatorPasteboardService self, QString text, QString udid,
                                             std::stop_token stop)
{
    if (!isValidUDID(udid))
        co_return std::unexpected(SimulatorPasteboardFailure(Error::InvalidTarget{}));
    // pbsync takes the source first and the destination second; swapped, it would overwrite the
    // Mac's clipboard. `text` isn't sent, it only serves the check below.
    auto running = self.m_run(request({QStringLiteral("pbsync"), QStringLiteral("host"), udid}), stop);
    const ProcessRunner::Result result = co_await running;
    if (!result)
        co_return std::unexpected(SimulatorPasteboardFailure(result.error()));
    if (result->terminationStatus != 0)
        co_return std::unexpected(SimulatorPasteboardFailure(commandFailure(*result)));
    const PasteboardFingerprint expected = PasteboardFingerprint::of(text);
    // A `text` that differs from what the Mac's clipboard held when pbsync ran uses up the
    // attempts and ends as WriteNotAccepted.
    auto checking = readBackTask(self, udid, expected, Error::WriteNotAccepted{}, stop);
    const Result<void> checked = co_await checking;
    if (!checked)
        co_return std::unexpected(checked.error());
    co_return expected;
}

} // namespace quorvel
