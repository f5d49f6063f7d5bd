// The process runner against bare posix_spawn: the cost per child, the rate at which a child's
// standard output is drained, against a bare pipe reader that keeps the bytes as the runner does
// (the real ceiling; `cat > /dev/null` never copies the bytes to user space and is no baseline),
// and how soon a stop (a cancel, a time-out) gives the result, against a bare kill and reap.
//
// This machine is shared and its timings drift by a factor of two from one second to the next, so
// besides the plain benchmarks the Paired ones run the bare form and the runner alternately in each
// iteration and report the medians of both and their ratio.
#include "process/ProcessRunner.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <QCoroTask>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include <csignal>
#include <stop_token>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

constexpr qint64 drainSize = 100 << 20;
QByteArray drainFile;

// Each step runs one child to its end and returns false when something went wrong.

bool bareSpawnAndWait(const char* path, const char* argument, const posix_spawn_file_actions_t* actions)
{
    char* argv[] = {const_cast<char*>(path), const_cast<char*>(argument), nullptr};
    pid_t pid = 0;
    if (::posix_spawn(&pid, path, actions, nullptr, argv, environ) != 0)
        return false;
    int status = 0;
    return ::waitpid(pid, &status, 0) == pid && status == 0;
}

bool bareTrue()
{
    return bareSpawnAndWait("/bin/true", nullptr, nullptr);
}

bool runnerTrue()
{
    const auto result = QCoro::waitFor(quorvel::ProcessRunner::run(QStringLiteral("/bin/true"), {}));
    return result && result->terminationStatus == 0;
}

// cat into a pipe read by this thread alone, the bytes kept in a growing buffer the way the runner
// keeps them: the ceiling of any reader that hands the bytes back.
bool bareCatIntoPipe()
{
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    char* argv[] = {const_cast<char*>("/bin/cat"), const_cast<char*>(drainFile.constData()), nullptr};
    pid_t pid = 0;
    const int spawned = ::posix_spawn(&pid, "/bin/cat", &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    QByteArray kept;
    constexpr qsizetype chunk = 64 * 1024;
    for (;;) {
        const qsizetype before = kept.size();
        kept.resize(before + chunk);
        const ssize_t n = ::read(fds[0], kept.data() + before, chunk);
        kept.resize(before + std::max<ssize_t>(n, 0));
        if (n <= 0)
            break;
    }
    ::close(fds[0]);
    int status = 0;
    return spawned == 0 && ::waitpid(pid, &status, 0) == pid && kept.size() == drainSize;
}

bool runnerCat()
{
    const auto result = QCoro::waitFor(quorvel::ProcessRunner::run(
        QStringLiteral("/bin/cat"), {QFile::decodeName(drainFile)}, {.outputLimit = 2 * drainSize}));
    return result && result->stdoutData.size() == drainSize;
}

// A stop: the child is asked to end at once (the runner's stop token, requested when it is
// launched) or after 0.3 s (the runner's time-out), against the bare form: spawn, SIGTERM after the
// same span, reap. The tests only catch a stop that never comes; how promptly it comes is this.
bool bareStopAfter(int milliseconds)
{
    char* argv[] = {const_cast<char*>("/bin/sleep"), const_cast<char*>("30"), nullptr};
    pid_t pid = 0;
    if (::posix_spawn(&pid, "/bin/sleep", nullptr, nullptr, argv, environ) != 0)
        return false;
    if (milliseconds > 0)
        ::usleep(useconds_t(milliseconds) * 1000);
    ::kill(pid, SIGTERM);
    int status = 0;
    return ::waitpid(pid, &status, 0) == pid && WIFSIGNALED(status);
}

bool bareStopAtOnce()
{
    return bareStopAfter(0);
}

bool bareStopAfterTimeOut()
{
    return bareStopAfter(300);
}

bool runnerCancelAtLaunch()
{
    std::stop_source stop;
    const auto result = QCoro::waitFor(quorvel::ProcessRunner::run(
        QStringLiteral("/bin/sleep"), {QStringLiteral("30")},
        {.onLaunch = [&](std::int32_t) { stop.request_stop(); }, .stop = stop.get_token()}));
    return !result && result.error().is<quorvel::ProcessRunnerError::Cancelled>();
}

bool runnerTimeOut()
{
    const auto result = QCoro::waitFor(
        quorvel::ProcessRunner::run(QStringLiteral("/bin/sleep"), {QStringLiteral("30")}, {.timeout = 0.3}));
    return !result && result.error().is<quorvel::ProcessRunnerError::TimedOut>();
}

void plain(benchmark::State& state, bool (*step)(), bool drains)
{
    for (auto _ : state)
        if (!step())
            state.SkipWithError("child failed");
    if (drains)
        state.SetBytesProcessed(state.iterations() * drainSize);
}

BENCHMARK_CAPTURE(plain, BareSpawnTrue, bareTrue, false)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(plain, RunnerTrue, runnerTrue, false)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(plain, BareCatIntoPipe, bareCatIntoPipe, true)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(plain, RunnerDrainCat, runnerCat, true)->UseRealTime()->Unit(benchmark::kMillisecond);

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// Alternates the bare step and the runner's step; counters in microseconds, ratio = runner / bare.
void paired(benchmark::State& state, bool (*bare)(), bool (*runner)())
{
    using Clock = std::chrono::steady_clock;
    std::vector<double> bareTimes;
    std::vector<double> runnerTimes;
    const auto timed = [](bool (*step)(), bool& ok) {
        const auto start = Clock::now();
        ok = step();
        return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
    };
    bool runnerFirst = false;
    for (auto _ : state) {
        // Alternate the order so that neither side always inherits the other's aftermath.
        bool bareOk = false;
        bool runnerOk = false;
        if (runnerFirst) {
            runnerTimes.push_back(timed(runner, runnerOk));
            bareTimes.push_back(timed(bare, bareOk));
        } else {
            bareTimes.push_back(timed(bare, bareOk));
            runnerTimes.push_back(timed(runner, runnerOk));
        }
        runnerFirst = !runnerFirst;
        if (!bareOk || !runnerOk)
            state.SkipWithError("child failed");
    }
    state.counters["bare_us"] = median(bareTimes);
    state.counters["runner_us"] = median(runnerTimes);
    state.counters["ratio"] = median(runnerTimes) / median(bareTimes);
}

BENCHMARK_CAPTURE(paired, SpawnTrue, bareTrue, runnerTrue)->Iterations(400)->UseRealTime();
BENCHMARK_CAPTURE(paired, DrainVsBarePipe, bareCatIntoPipe, runnerCat)->Iterations(40)->UseRealTime();
BENCHMARK_CAPTURE(paired, CancelAtLaunch, bareStopAtOnce, runnerCancelAtLaunch)->Iterations(100)->UseRealTime();
BENCHMARK_CAPTURE(paired, TimeOutAfter300ms, bareStopAfterTimeOut, runnerTimeOut)->Iterations(20)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    drainFile = QFile::encodeName(dir.filePath(QStringLiteral("drain")));
    {
        QFile file(QFile::decodeName(drainFile));
        if (!file.open(QIODevice::WriteOnly))
            return 1;
        QByteArray block(1 << 20, Qt::Uninitialized);
        for (qsizetype i = 0; i < block.size(); ++i)
            block[i] = char('a' + i % 26);
        for (qint64 written = 0; written < drainSize; written += block.size())
            file.write(block);
    }

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
