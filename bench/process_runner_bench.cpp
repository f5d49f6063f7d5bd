// The process runner against bare posix_spawn: the cost per child, and the rate at which a child's
// standard output is drained.
#include "simulator/ProcessRunner.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <QCoroTask>

#include <benchmark/benchmark.h>

#include <algorithm>

#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

constexpr qint64 drainSize = 100 << 20;
QString drainFile;

void bareSpawnAndWait(benchmark::State& state, const char* path, char* const argv[],
                      const posix_spawn_file_actions_t* actions)
{
    pid_t pid = 0;
    if (::posix_spawn(&pid, path, actions, nullptr, argv, environ) != 0) {
        state.SkipWithError("posix_spawn failed");
        return;
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
}

void BM_BareSpawnTrue(benchmark::State& state)
{
    char* argv[] = {const_cast<char*>("/bin/true"), nullptr};
    for (auto _ : state)
        bareSpawnAndWait(state, "/bin/true", argv, nullptr);
}
BENCHMARK(BM_BareSpawnTrue)->UseRealTime()->Unit(benchmark::kMicrosecond);

void BM_RunnerTrue(benchmark::State& state)
{
    for (auto _ : state) {
        const auto result = QCoro::waitFor(quorvel::ProcessRunner::run(QStringLiteral("/bin/true"), {}));
        if (!result || result->terminationStatus != 0)
            state.SkipWithError("run failed");
    }
}
BENCHMARK(BM_RunnerTrue)->UseRealTime()->Unit(benchmark::kMicrosecond);

void BM_BareCatToDevNull(benchmark::State& state)
{
    const QByteArray file = QFile::encodeName(drainFile);
    char* argv[] = {const_cast<char*>("/bin/cat"), const_cast<char*>(file.constData()), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    for (auto _ : state)
        bareSpawnAndWait(state, "/bin/cat", argv, &actions);
    posix_spawn_file_actions_destroy(&actions);
    state.SetBytesProcessed(state.iterations() * drainSize);
}
BENCHMARK(BM_BareCatToDevNull)->UseRealTime()->Unit(benchmark::kMillisecond);

// cat into a pipe read by this thread alone: the bytes dropped (the ceiling of any pipe reader), or
// kept in a growing buffer as the runner keeps them (the ceiling of any reader that returns them).
void barePipeDrain(benchmark::State& state, bool keep)
{
    const QByteArray file = QFile::encodeName(drainFile);
    char* argv[] = {const_cast<char*>("/bin/cat"), const_cast<char*>(file.constData()), nullptr};
    constexpr qsizetype chunk = 64 * 1024;
    std::vector<char> scratch(chunk);
    for (auto _ : state) {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0) {
            state.SkipWithError("pipe2 failed");
            return;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
        pid_t pid = 0;
        ::posix_spawn(&pid, "/bin/cat", &actions, nullptr, argv, environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(fds[1]);
        QByteArray kept;
        qint64 total = 0;
        for (;;) {
            const qsizetype before = kept.size();
            if (keep)
                kept.resize(before + chunk);
            const ssize_t n = ::read(fds[0], keep ? kept.data() + before : scratch.data(), chunk);
            if (keep)
                kept.resize(before + std::max<ssize_t>(n, 0));
            if (n <= 0)
                break;
            total += n;
        }
        ::close(fds[0]);
        int status = 0;
        ::waitpid(pid, &status, 0);
        if (total != drainSize)
            state.SkipWithError("short drain");
        benchmark::DoNotOptimize(kept.constData());
    }
    state.SetBytesProcessed(state.iterations() * drainSize);
}

void BM_BarePipeDrainDiscarded(benchmark::State& state)
{
    barePipeDrain(state, false);
}
BENCHMARK(BM_BarePipeDrainDiscarded)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_BarePipeDrainKept(benchmark::State& state)
{
    barePipeDrain(state, true);
}
BENCHMARK(BM_BarePipeDrainKept)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_RunnerDrainCat(benchmark::State& state)
{
    for (auto _ : state) {
        const auto result = QCoro::waitFor(quorvel::ProcessRunner::run(QStringLiteral("/bin/cat"), {drainFile}));
        if (!result || result->stdoutData.size() != drainSize)
            state.SkipWithError("drain failed");
    }
    state.SetBytesProcessed(state.iterations() * drainSize);
}
BENCHMARK(BM_RunnerDrainCat)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    drainFile = dir.filePath(QStringLiteral("drain"));
    {
        QFile file(drainFile);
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
