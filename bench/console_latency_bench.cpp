// How soon a line the device logs shows in the Console, through the simulator stand-in.
//
// Latency: the stand-in's `log stream` child, started by the production simctl runner and the
// stream service, follows the device log; one line is appended per iteration and timed until its
// batch reaches the main thread. Beside it, in the same run, a bare QProcess runs the same child and
// times the same line until it can read it. Reports both medians, the ratio (ours / bare) and
// whether ours stays within 600 ms, a fraction of a second (`within_600ms`, 1 or 0): the service
// hands lines over once per flush interval (0.2 s), so ours is about that much slower by design.
// Needs the stand-in; skipped without it.
#include "tools/console/SimulatorLogEntry.h"
#include "tools/console/SimulatorLogStreamService.h"

#include "simulator/SimctlRunner.h"

#include "TestSupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace quorvel;

#ifdef QUORVEL_STANDIN_XCRUN

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

QByteArray eventLine(const QByteArray& message)
{
    return R"({"eventMessage":")" + message
        + R"(","messageType":"Default","processImagePath":"/usr/libexec/benchd","processID":77,)"
          R"("timestamp":"2024-06-03 09:30:00.123456+0200"})";
}

bool append(const QString& log, const QByteArray& message)
{
    QFile file(log);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        return false;
    return file.write(eventLine(message) + '\n') > 0;
}

// Runs the event loop until `done` holds; false after two minutes.
template <typename Done>
bool runUntil(Done done)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > 120'000)
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    }
    return true;
}

void Latency(benchmark::State& state)
{
    QTemporaryDir home;
    qputenv("SIMCTL_STANDIN_HOME", QFile::encodeName(home.path()));
    qputenv("QUORVEL_XCRUN", QUORVEL_STANDIN_XCRUN);
    const std::string demo = std::string("'") + QUORVEL_STANDIN_XCRUN + "' simctl standin-demo > /dev/null";
    if (std::system(demo.c_str()) != 0)
        return state.SkipWithError("the stand-in's demo set failed");
    const QString phone = test::demo::phone;
    const QString log = home.filePath("devices/" + phone + "/services/log.ndjson");

    // Ours: the stream service, as the panel uses it.
    SimulatorLogStreamService service(makeSimctlRunner(), SimulatorLogStreamService::standardFlushInterval);
    QElapsedTimer clock;
    clock.start();
    std::vector<std::pair<QString, qint64>> oursAt;
    service.setOnEvent([&](const SimulatorLogStreamService::Event& event) {
        if (const auto* batch = std::get_if<SimulatorLogStreamService::Entries>(&event))
            for (const SimulatorLogEntry& entry : batch->entries)
                oursAt.emplace_back(entry.message, clock.elapsed());
    });
    if (!service.start(phone))
        return state.SkipWithError("the stream did not start");

    // Bare: the same child, its lines read as they come.
    QProcess bare;
    std::vector<std::pair<QString, qint64>> bareAt;
    QObject::connect(&bare, &QProcess::readyReadStandardOutput, [&] {
        while (bare.canReadLine()) {
            const QByteArray line = bare.readLine();
            const qsizetype from = line.indexOf(R"("eventMessage":")");
            if (from < 0)
                continue;
            const qsizetype start = from + 16;
            bareAt.emplace_back(QString::fromUtf8(line.mid(start, line.indexOf('"', start) - start)), clock.elapsed());
        }
    });
    bare.start(QUORVEL_STANDIN_XCRUN,
               {"simctl", "spawn", phone, "log", "stream", "--style", "ndjson", "--level", "debug"});
    if (!bare.waitForStarted())
        return state.SkipWithError("the bare child did not start");

    const auto arrival = [](const std::vector<std::pair<QString, qint64>>& seen,
                            const QString& message) -> std::optional<qint64> {
        for (const auto& [text, at] : seen)
            if (text == message)
                return at;
        return std::nullopt;
    };
    // Both children follow the log once a probe line shows in both.
    int probe = 0;
    if (!runUntil([&] {
            const QString name = "probe " + QString::number(probe);
            if (arrival(oursAt, name) && arrival(bareAt, name))
                return true;
            if (clock.elapsed() / 100 > probe)
                append(log, ("probe " + QString::number(++probe)).toUtf8());
            return false;
        }))
        return state.SkipWithError("the children never followed the log");

    std::vector<double> oursMs, bareMs;
    int next = 0;
    for (auto _ : state) {
        const QString message = "latency " + QString::number(++next);
        const qint64 loggedAt = clock.elapsed();
        if (!append(log, message.toUtf8()))
            return state.SkipWithError("cannot append to the log");
        if (!runUntil([&] { return arrival(oursAt, message) && arrival(bareAt, message); }))
            return state.SkipWithError("a line never arrived");
        oursMs.push_back(double(*arrival(oursAt, message) - loggedAt));
        bareMs.push_back(double(*arrival(bareAt, message) - loggedAt));
        state.SetIterationTime(oursMs.back() / 1000.0);
    }
    service.stop();
    bare.kill();
    bare.waitForFinished();
    state.counters["ours_ms"] = median(oursMs);
    state.counters["bare_ms"] = median(bareMs);
    state.counters["ratio"] = median(oursMs) / std::max(1.0, median(bareMs));
    state.counters["within_600ms"] = median(oursMs) < 600 ? 1 : 0;
}
BENCHMARK(Latency)->Iterations(25)->UseManualTime()->Unit(benchmark::kMillisecond);

#endif

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
