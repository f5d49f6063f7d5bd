// Quitting the program at rest, against a bare Qt window quitting on the same signal.
//
// The program runs offscreen against the simulator stand-in, in a home of its own each time, as the
// single-instance tests start it. It is at rest once its single-instance socket is up and the
// stand-in has answered its first device list with nothing else asked. The bare window (bench-qt-
// windows) is at rest once its event loop runs. Each is sent SIGTERM and timed until it has ended.
//
// QuitAtRest  median of 5 pairs (after one of each that is not counted): quorvel_quit_ms,
//             bare_quit_ms and ratio (ours over the bare window's). The program should quit within
//             300 ms; a median over that is reported as an error.
#include "StandinInvocations.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace {

constexpr double quitLimitMs = 300;
constexpr int startLimitMs = 60000;

// A child started with `variables` laid over this process's environment; SIGKILL when it goes
// still running.
class Child {
public:
    Child(const std::vector<std::string>& arguments, const std::vector<std::string>& variables)
    {
        std::vector<std::string> entries = variables;
        for (char** entry = environ; *entry; ++entry) {
            const std::string variable(*entry);
            const std::string name = variable.substr(0, variable.find('='));
            bool replaced = false;
            for (const std::string& own : variables)
                replaced = replaced || own.rfind(name + '=', 0) == 0;
            if (!replaced)
                entries.push_back(variable);
        }
        std::vector<char*> argv;
        for (const std::string& argument : arguments)
            argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        std::vector<char*> envp;
        for (const std::string& entry : entries)
            envp.push_back(const_cast<char*>(entry.c_str()));
        envp.push_back(nullptr);
        if (posix_spawn(&m_pid, argv[0], nullptr, nullptr, argv.data(), envp.data()) != 0)
            m_pid = -1;
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;
    ~Child()
    {
        if (m_pid > 0) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
    }

    bool started() const { return m_pid > 0; }
    bool isRunning() const { return m_pid > 0 && waitpid(m_pid, nullptr, WNOHANG) == 0; }

    // Milliseconds from SIGTERM to its end, looked at every 0.2 ms; nothing when it is still
    // running after 10 s.
    std::optional<double> quitTime()
    {
        QElapsedTimer clock;
        clock.start();
        kill(m_pid, SIGTERM);
        while (clock.elapsed() < 10000) {
            if (waitpid(m_pid, nullptr, WNOHANG) == m_pid) {
                m_pid = -1;
                return double(clock.nsecsElapsed()) / 1e6;
            }
            QThread::usleep(200);
        }
        return std::nullopt;
    }

private:
    pid_t m_pid = -1;
};

bool waitFor(const std::function<bool()>& condition)
{
    const QDeadlineTimer deadline(startLimitMs);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(5);
    }
    return true;
}

// The program at rest in a fresh home, then quit; nothing when it did not come to rest or quit.
std::optional<double> quitProgram()
{
    QTemporaryDir home;
    const QString run = home.filePath(QStringLiteral("run"));
    QDir().mkpath(run);
    QFile::setPermissions(run, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QDir().mkpath(home.filePath(QStringLiteral("tmp")));
    const auto at = [&](const char* name, const char* folder) {
        return std::string(name) + '=' + QFile::encodeName(home.filePath(QLatin1String(folder))).toStdString();
    };
    Child program({QUORVEL_PROGRAM},
                  {at("HOME", ""), at("XDG_CONFIG_HOME", "config"), at("XDG_DATA_HOME", "data"),
                   at("XDG_RUNTIME_DIR", "run"), at("TMPDIR", "tmp"), at("SIMCTL_STANDIN_HOME", "standin"),
                   "QT_QPA_PLATFORM=offscreen", std::string("QUORVEL_XCRUN=") + QUORVEL_STANDIN_XCRUN});
    const bool atRest =
        program.started() && waitFor([&] {
            return !QDir(run).entryList({QStringLiteral("quorvel-*.socket")}, QDir::System | QDir::AllEntries).isEmpty()
                && quorvel::test::standinIsIdleAfterADeviceList(home.filePath(QStringLiteral("standin")));
        });
    return atRest ? program.quitTime() : std::nullopt;
}

// The bare window at rest, then quit.
std::optional<double> quitBareWindow()
{
    QTemporaryDir folder;
    const QString ready = folder.filePath(QStringLiteral("ready"));
    Child window({QUORVEL_QT_WINDOWS, "--quit-on-sigterm", "--ready", QFile::encodeName(ready).toStdString()},
                 {"QT_QPA_PLATFORM=offscreen", "XDG_RUNTIME_DIR=" + QFile::encodeName(folder.path()).toStdString()});
    const bool atRest = window.started() && waitFor([&] { return QFile::exists(ready); });
    return atRest ? window.quitTime() : std::nullopt;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

void QuitAtRest(benchmark::State& state)
{
    std::vector<double> ours, bare;
    for (auto _ : state) {
        // The first of each lays out folders and fills caches; it is not counted.
        for (int pair = -1; pair < 5; ++pair) {
            const auto quorvelTime = quitProgram();
            const auto bareTime = quitBareWindow();
            if (!quorvelTime || !bareTime)
                return state.SkipWithError("a program did not come to rest or did not quit");
            if (pair >= 0) {
                ours.push_back(*quorvelTime);
                bare.push_back(*bareTime);
            }
        }
        state.SetIterationTime(median(ours) / 1000.0);
    }
    state.counters["quorvel_quit_ms"] = median(ours);
    state.counters["bare_quit_ms"] = median(bare);
    state.counters["ratio"] = median(ours) / std::max(median(bare), 0.1);
    if (median(ours) >= quitLimitMs) {
        const std::string message =
            "quitting took " + std::to_string(median(ours)) + " ms, over " + std::to_string(int(quitLimitMs)) + " ms";
        state.SkipWithError(message.c_str());
    }
}
BENCHMARK(QuitAtRest)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
