#pragma once

#include "tools/capture/RecordingError.h"

#include "process/ProcessRunner.h"
#include "simulator/SimctlRunner.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <QCoroTask>

#include <chrono>
#include <expected>
#include <functional>
#include <memory>
#include <optional>

namespace quorvel {

// What a recording needs of its child: its standard error so far, SIGINT, cancellation
// (terminate, SIGKILL 2 s later) and its end.
using LongRunningProcessHandle = ProcessRunner::LongRunningProcess;

// Records a simulator's screen with `simctl io <udid> recordVideo`: the runner that starts the
// child, the folder of this program run's temporary movies and the two time-outs. A value: every
// session carries a copy.
class SimulatorRecordingService {
public:
    struct Options {
        // Starts the recording child (its start entry). Left empty, the tool's registration gives the
        // environment's runner.
        SimctlRunner runner{};
        // Without one the service makes up its own, new for each program run, and owns it.
        std::optional<QString> temporaryDirectory{};
        double startHandshakeTimeout = 15.0; // seconds; a value that is not finite and >= 0 is 15
        double stopTimeout = 15.0;
        // The clock of the time-outs and of the recordings' start times; tests script it.
        std::function<QDateTime()> now{};
        // How often the handshake reads the child's standard error and the deadlines are checked.
        std::chrono::milliseconds pollInterval{50};
    };

    explicit SimulatorRecordingService(Options options);

    // Gives the service `runner` unless it was made with one.
    void useRunnerUnlessGiven(const SimctlRunner& runner)
    {
        if (!m_runner)
            m_runner = runner;
    }

    SimctlRunner::Started start(ProcessRequest request) const { return m_runner.start(std::move(request)); }
    const QString& temporaryDirectory() const { return m_temporaryDirectory; }
    bool ownsTemporaryDirectory() const { return m_ownsTemporaryDirectory; }
    double startHandshakeTimeout() const { return m_startHandshakeTimeout; }
    double stopTimeout() const { return m_stopTimeout; }
    QDateTime now() const { return m_now(); }

    // Makes sure the temporary folder exists; fails with the reason.
    std::expected<void, QString> prepareTemporaryDirectory() const;
    // Removes one file or folder; errors are ignored.
    void removeTemporaryFile(const QUrl& url) const;
    // Removes the whole folder when the service owns it (at quit); errors are ignored.
    void removeTemporaryDirectory() const;

    // Returns once the child has written "Recording started" on its standard error, whether it
    // still runs or has ended. Fails with startHandshakeTimedOut when that takes longer than the
    // time-out, and, when the child ends without it, with simulatorRecordingResourceBusy ("Host
    // recording is already in progress") or launchFailed with the child's first meaningful line.
    QCoro::Task<std::expected<void, RecordingError>>
    waitForStartHandshake(std::shared_ptr<LongRunningProcessHandle> child) const;
    // The child's output once it has ended after SIGINT; gracefulStopTimedOut after the time-out.
    QCoro::Task<std::expected<ProcessRunner::Output, RecordingError>>
    waitForExit(std::shared_ptr<LongRunningProcessHandle> child) const;

    // The first line that is neither empty nor a "Note:", else "simctl exited unexpectedly"; at
    // most 200 characters.
    static QString launchFailureReason(const QString& standardError);

private:
    SimctlRunner m_runner;
    QString m_temporaryDirectory;
    bool m_ownsTemporaryDirectory = false;
    double m_startHandshakeTimeout = 15.0;
    double m_stopTimeout = 15.0;
    std::function<QDateTime()> m_now;
    std::chrono::milliseconds m_pollInterval{50};
};

} // namespace quorvel
