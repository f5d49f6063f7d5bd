#pragma once

#include "tools/quick-input/PasteboardFingerprint.h"
#include "tools/quick-input/SimulatorPasteboardError.h"

#include "process/ProcessRunner.h"
#include "simulator/SimctlRunner.h"

#include <QByteArray>
#include <QMap>
#include <QString>

#include <QCoroTask>

#include <expected>
#include <functional>
#include <optional>
#include <stop_token>

namespace quorvel {

// Puts one text on a booted simulator's clipboard and proves that it arrived, through
// `simctl pbcopy`, `pbpaste` and `pbsync host`. It keeps nothing: every read is reduced at once to
// a fingerprint, and every check compares fingerprints. Children run one after another within a
// call, on the caller's thread; a call's stop token cancels the child that runs, or a pause.
class SimulatorPasteboardService {
public:
    // Every pause of the service; fails only when the stop token asks it to end early.
    using SleepClosure =
        std::function<QCoro::Task<std::expected<void, TaskCancellation>>(double seconds, std::stop_token stop)>;
    template <typename T>
    using Result = std::expected<T, SimulatorPasteboardFailure>;

    static constexpr double runTimeout = 15.0; // seconds, each child
    static constexpr int readBackAttempts = 4;
    static constexpr double readBackPause = 0.5; // seconds between two reads

    SimulatorPasteboardService(SimctlRunner run, SleepClosure sleep)
        : m_run(std::move(run)), m_sleep(std::move(sleep))
    { }

    // The production pause: a precise timer.
    static SleepClosure liveSleep();
    // What pbcopy's environment gets, and only pbcopy's: LANG=en_US.UTF-8.
    static const QMap<QString, QString>& copyEnvironment();

    // pbcopy, then one read at once; the text's fingerprint when the read matches. The read's
    // failures are verificationFailed, a different content writeNotAccepted.
    QCoro::Task<Result<PasteboardFingerprint>> write(QString text, QString simulatorUDID,
                                                     std::stop_token stop = {}) const;
    // pbcopy with the bytes on standard input (a pipe, also for none) and no read-back.
    QCoro::Task<Result<void>> writeBytes(QByteArray bytes, QString simulatorUDID, std::stop_token stop = {}) const;
    // pbpaste: the fingerprint of what the clipboard holds now, line ends and all.
    QCoro::Task<Result<PasteboardFingerprint>> read(QString simulatorUDID, std::stop_token stop = {}) const;
    // Up to four reads, 0.5 s apart, until one matches. Without a match the last attempt decides:
    // `failure` after a different content, verificationFailed after a failed pbpaste. A runner
    // failure of a read ends it at once as verificationFailed.
    QCoro::Task<Result<void>> readBack(QString simulatorUDID, PasteboardFingerprint expected,
                                       SimulatorPasteboardError failure, std::stop_token stop = {}) const;
    // pbsync host, then the read-back of `text` (the Mac clipboard's) with writeNotAccepted.
    QCoro::Task<Result<PasteboardFingerprint>> syncFromHost(QString text, QString simulatorUDID,
                                                            std::stop_token stop = {}) const;

    // A UUID in its 8-4-4-4-12 form, either case; anything else starts no child.
    static bool isValidUDID(const QString& simulatorUDID);
    // commandFailed with the first non-empty stderr line, spaces and tabs trimmed, or "simctl exited
    // with status <n>." when that leaves nothing.
    static SimulatorPasteboardError commandFailure(const ProcessRunner::Output& output);

private:
    // The coroutines work on a copy of the service, which may go away while they wait.
    static QCoro::Task<Result<PasteboardFingerprint>> writeTask(SimulatorPasteboardService self, QString text,
                                                                QString udid, std::stop_token stop);
    static QCoro::Task<Result<void>> writeBytesTask(SimulatorPasteboardService self, QByteArray bytes, QString udid,
                                                    std::stop_token stop);
    static QCoro::Task<Result<PasteboardFingerprint>> readTask(SimulatorPasteboardService self, QString udid,
                                                               std::stop_token stop);
    static QCoro::Task<Result<void>> readBackTask(SimulatorPasteboardService self, QString udid,
                                                  PasteboardFingerprint expected, SimulatorPasteboardError failure,
                                                  std::stop_token stop);
    static QCoro::Task<Result<PasteboardFingerprint>> syncFromHostTask(SimulatorPasteboardService self, QString text,
                                                                       QString udid, std::stop_token stop);

    SimctlRunner m_run;
    SleepClosure m_sleep;
};

} // namespace quorvel
