#pragma once

#include "SelectionTestSupport.h"

#include "tools/capture/CapturePasteboard.h"
#include "tools/capture/SimulatorRecordingService.h"

#include <QColor>
#include <QDateTime>
#include <QImage>
#include <QList>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

#include <algorithm>
#include <cerrno>
#include <coroutine>
#include <csignal>
#include <memory>
#include <optional>
#include <vector>

namespace quorvel::test {

// The process no longer exists (reaped, not merely a zombie).
inline bool isGone(pid_t pid)
{
    return ::kill(pid, 0) != 0 && errno == ESRCH;
}

// A pasteboard that keeps what it is given, or refuses everything.
class FakePasteboard : public CapturePasteboard {
public:
    bool refuses = false;
    QByteArray png;
    QList<QUrl> fileURLs;
    bool writePNG(const QByteArray& bytes) override
    {
        if (!refuses)
            png = bytes;
        return !refuses;
    }
    bool writeFileURL(const QUrl& file) override
    {
        if (!refuses)
            fileURLs << file;
        return !refuses;
    }
};

inline void writePNG(const QString& path, int width = 30, int height = 60)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor(20, 120, 200));
    QDir().mkpath(QFileInfo(path).absolutePath());
    if (!image.save(path, "PNG"))
        throw std::runtime_error("cannot write " + path.toStdString());
}

// Runs ffmpeg to its end; false when it is missing or fails.
inline bool ffmpeg(const QStringList& arguments)
{
    if (QStandardPaths::findExecutable(QStringLiteral("ffmpeg")).isEmpty())
        return false;
    QProcess process;
    process.start(QStringLiteral("ffmpeg"), QStringList{"-v", "error", "-y"} + arguments);
    return process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// simctl with devices, whose screenshots write a PNG, fail when told, or wait for the test.
class CaptureSimulator : public FakeSimulator {
public:
    std::optional<ProcessRunner::Output> failure;
    bool holdCaptures = false;
    QStringList heldFiles;

protected:
    std::optional<ProcessRunner::Result> scriptedAnswer(const QStringList& arguments) override
    {
        if (arguments.value(1) != QLatin1String("io"))
            return FakeSimulator::scriptedAnswer(arguments);
        if (auto it = answers.find(QStringLiteral("io")); it != answers.end() && !it->empty()) {
            ProcessRunner::Result result = it->front();
            it->pop_front();
            return result;
        }
        if (holdCaptures) {
            heldFiles << arguments.last();
            return std::nullopt;
        }
        if (failure)
            return *failure;
        writePNG(arguments.last());
        return exitWith(0);
    }
};

// A clock the test moves by hand. Every copy of function() holds a token, so the test can tell when
// no service, session or watcher that reads this clock is left.
struct ManualClock {
    QDateTime now = QDateTime(QDate(2025, 3, 2), QTime(14, 5, 9));
    void advance(double seconds) { now = now.addMSecs(qint64(seconds * 1000)); }
    std::function<QDateTime()> function()
    {
        return [this, token = m_token] {
            return now;
        };
    }
    bool isInUse() const { return m_token.use_count() > 1; }

private:
    std::shared_ptr<const int> m_token = std::make_shared<const int>(0);
};

// A recording child the test scripts: what it has written to standard error, when it ends and how,
// and what SIGINT and cancel do.
class ScriptedChild : public LongRunningProcessHandle {
public:
    QByteArray standardError;
    int interrupts = 0;
    int cancels = 0;
    // What SIGINT does; by default the child ends with status 0.
    std::function<void(ScriptedChild&)> onInterrupt = [](ScriptedChild& child) {
        child.exit(0);
    };

    std::int32_t pid() const override { return 4242; }
    void interrupt() override
    {
        ++interrupts;
        if (!m_result && onInterrupt)
            onInterrupt(*this);
    }
    void cancel() override
    {
        ++cancels;
        end(std::unexpected(ProcessRunnerError(ProcessRunnerError::Cancelled{})));
    }
    QByteArray currentStandardError() const override { return standardError; }

    QCoro::Task<ProcessRunner::Result> wait() override
    {
        struct Awaiter {
            ScriptedChild& child;
            bool await_ready() const noexcept { return child.m_result.has_value(); }
            void await_suspend(std::coroutine_handle<> handle) { child.m_waiters.push_back(handle); }
            ProcessRunner::Result await_resume() { return *child.m_result; }
        };
        // Held by the frame: the session may drop its handle while this waits.
        auto self = m_self.lock();
        Awaiter awaiter{*this};
        co_return co_await awaiter;
    }

    void exit(std::int32_t status, bool bySignal = false)
    {
        end(ProcessRunner::Output{{}, standardError, status, bySignal});
    }
    void end(ProcessRunner::Result result)
    {
        if (m_result)
            return;
        m_result = std::move(result);
        for (auto waiter : std::exchange(m_waiters, {}))
            waiter.resume();
    }
    bool hasEnded() const { return m_result.has_value(); }

    static std::shared_ptr<ScriptedChild> make()
    {
        auto child = std::make_shared<ScriptedChild>();
        child->m_self = child;
        return child;
    }

private:
    std::optional<ProcessRunner::Result> m_result;
    std::vector<std::coroutine_handle<>> m_waiters;
    std::weak_ptr<ScriptedChild> m_self;
};

// A one-shot entry for runners that only start recordings.
inline QCoro::Task<ProcessRunner::Result> noOneShotCommand(ProcessRequest, std::stop_token)
{
    co_return std::unexpected(ProcessRunnerError(ProcessRunnerError::LaunchFailed{"not scripted"}));
}

// The recording runner as the test scripts it: every launch gets a new scripted child, or fails.
struct ScriptedLauncher {
    std::vector<QStringList> launches;
    std::vector<std::shared_ptr<ScriptedChild>> children;
    std::optional<ProcessRunnerError> failure;
    // Runs on each new child before the launch returns.
    std::function<void(ScriptedChild&)> onLaunch;

    SimctlRunner launcher()
    {
        return SimctlRunner(&noOneShotCommand, [this](ProcessRequest request) -> SimctlRunner::Started {
            launches.push_back(request.arguments);
            if (failure)
                return std::unexpected(*failure);
            auto child = ScriptedChild::make();
            if (onLaunch)
                onLaunch(*child);
            children.push_back(child);
            return child;
        });
    }
    ScriptedChild& last() { return *children.back(); }
    // Ends every child still running, as cancelled.
    void endAll()
    {
        for (const auto& child : children)
            child->end(std::unexpected(ProcessRunnerError(ProcessRunnerError::Cancelled{})));
    }
    // Whether anything besides this launcher still holds one of its children.
    bool childrenInUse() const
    {
        return std::ranges::any_of(children, [](const auto& child) { return child.use_count() > 1; });
    }
    // The movie path the last launch was given.
    QString moviePath() const { return launches.back().value(5); }
};

// The system's clock, whose copies are counted as ManualClock's are.
struct CountedSystemClock {
    std::function<QDateTime()> function()
    {
        return [token = m_token] {
            return QDateTime::currentDateTime();
        };
    }
    bool isInUse() const { return m_token.use_count() > 1; }

private:
    std::shared_ptr<const int> m_token = std::make_shared<const int>(0);
};

// The production runner, keeping every child it starts so the test can tell when no task holds one.
struct RecordedLauncher {
    std::vector<std::shared_ptr<LongRunningProcessHandle>> children;

    SimctlRunner launcher()
    {
        const SimctlRunner production = makeSimctlRunner();
        return SimctlRunner(production, [this, production](ProcessRequest request) {
            auto started = production.start(std::move(request));
            if (started)
                children.push_back(*started);
            return started;
        });
    }
    // Cancels every child; one that has ended is left as it is.
    void endAll()
    {
        for (const auto& child : children)
            child->cancel();
    }
    bool childrenInUse() const
    {
        return std::ranges::any_of(children, [](const auto& child) { return child.use_count() > 1; });
    }
};

// Lets every recording task end while the test's objects still live: a task left waiting at the end
// of a test is never resumed, and its frame is lost. The children still running end as cancelled,
// then the event loop runs until no task holds a child or the clock. Whoever owns a model or
// session drops it first.
template <typename Launcher, typename Clock>
bool finishRecordingTasks(Launcher& launcher, const Clock& clock)
{
    launcher.endAll();
    return runEventsUntil([&] { return !launcher.childrenInUse() && !clock.isInUse(); });
}

} // namespace quorvel::test

#include "tools/capture/SimulatorRecordingSession.h"

namespace quorvel::test {

inline std::string describe(const RecordingError& error)
{
    using E = RecordingError;
    if (const auto* c = error.as<E::LaunchFailed>())
        return "launchFailed(" + c->reason.toStdString() + ")";
    if (const auto* c = error.as<E::InvalidMovie>())
        return "invalidMovie(" + c->reason.toStdString() + ")";
    if (const auto* c = error.as<E::SaveFailed>())
        return "saveFailed(" + c->reason.toStdString() + ")";
    return error.message().toStdString();
}

inline std::string describe(const SimulatorRecordingSession::State& state)
{
    using S = SimulatorRecordingSession::State;
    if (state.is<S::Idle>())
        return "idle";
    if (state.is<S::Starting>())
        return "starting";
    if (state.is<S::Recording>())
        return "recording";
    if (state.is<S::Stopping>())
        return "stopping";
    if (state.is<S::Finalizing>())
        return "finalizing";
    if (state.is<S::Ready>())
        return "ready";
    return "failed: " + describe(state.as<S::Failed>()->error);
}

// A one-second H.264 QuickTime movie of 64 × 48 pixels, copied wherever a child "writes" one: made
// once when the tests are built, where ffmpeg is installed; empty where it is not.
inline QString sampleMovie()
{
#ifdef QUORVEL_SAMPLE_MOVIE
    return QStringLiteral(QUORVEL_SAMPLE_MOVIE);
#else
    return QString();
#endif
}

} // namespace quorvel::test
