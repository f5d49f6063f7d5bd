// The Console's log pipeline on real-shaped NDJSON lines of 300 to 1,000 bytes.
//
// Framing: frame, parse and batch a generated file on one thread, as the log child's reader does,
// beside `jq -c .` on the same file. This machine is shared and its timings drift, so the Paired
// benchmark runs both alternately in each iteration and reports their medians and the ratio
// (ours / jq, in lines per second).
//
// EndToEnd: the simulator stand-in's log-stream burst through the production simctl runner and the
// stream service into main-thread batches: lines/s, batches/s and the largest batch (the hand-over
// buffer's peak). Needs jq and the stand-in; skipped without them.
#include "tools/console/PendingLogBuffer.h"
#include "tools/console/SimulatorLogEntry.h"
#include "tools/console/SimulatorLogStreamService.h"

#include "process/LineFramer.h"

#include "TestSupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using namespace quorvel;

// Framing and Paired compare or divide by this count, so prepareFile must write exactly this many
// lines and ourPipeline must give back one entry for each.
constexpr int lineCount = 100'000;
constexpr std::size_t chunkSize = 64 * 1024; // one pipe read

// Created by the first successful call into prepareFile and deleted by main. The directory has to
// outlive the benchmarks, because jq reads the file in it by path.
QTemporaryDir* folder = nullptr;
QString linesPath;
std::string fileBytes;

// Shaped like `log stream --style ndjson`: 22 keys with a nested backtrace, or, for the shortest
// lines, the leaner form of events without sender details. Lengths spread evenly over 300 to 1,000
// bytes: the message fills each line to its length.
std::string makeLine(int index, QRandomGenerator& random)
{
    static const char* types[] = {"Default", "Info", "Debug", "Error", "Fault"};
    static const char* paths[] = {"/usr/libexec/locationd", "/System/Library/CoreServices/SpringBoard.app/SpringBoard",
                                  "/Users/dev/Library/Developer/CoreSimulator/Devices/D3A0C1E5/data/Containers/"
                                  "Bundle/Application/5A1C0DE0/Notes.app/Notes"};
    static const std::string words = "lorem ipsum dolor sit amet consectetur adipiscing elit sed do eiusmod ";
    const std::size_t target = 300 + random.bounded(701);
    // Adding less than 1,000,000 to a twelve-digit base keeps the last group at twelve digits, so
    // the UUID has the same width in each line.
    const std::string uuid = "5A1C0DE0-1234-4ABC-8DEF-" + std::to_string(100000000000LL + random.bounded(1000000));
    // Builds one line in the full or the lean form. It draws fresh random numbers on each call,
    // and their digit counts vary, so two calls with the same arguments can differ by a few bytes.
    // The lengths are therefore close to the target rather than exact.
    const auto build = [&](bool full, const std::string& message) {
        // The ordered variant writes keys in insertion order; plain nlohmann::json would sort them
        // by name.
        nlohmann::ordered_json line;
        // The shift clears the top bit, so the value also fits a signed 64-bit integer.
        line["traceID"] = random.generate64() >> 1;
        line["eventMessage"] = message;
        line["eventType"] = "logEvent";
        if (full) {
            line["source"] = nullptr;
            line["formatString"] = "%{public}s";
            line["activityIdentifier"] = 0;
        }
        line["subsystem"] = "com.example.subsystem" + std::to_string(index % 7);
        line["category"] = "category" + std::to_string(index % 5);
        line["threadID"] = random.bounded(100000, 9999999);
        if (full) {
            line["senderImageUUID"] = uuid;
            line["backtrace"] = {{"frames", nlohmann::ordered_json::array({{{"imageOffset", random.bounded(1 << 20)},
                                                                            {"imageUUID", uuid}}})}};
            line["bootUUID"] = "";
        }
        line["processImagePath"] = paths[index % 3];
        if (full)
            line["senderImagePath"] = paths[index % 3];
        // Pads the seconds to two digits: index 65 gives 65 % 60 = 5 and so "09:30:05".
        line["timestamp"] = "2024-06-03 09:30:" + std::string(index % 60 < 10 ? "0" : "")
            + std::to_string(index % 60) + ".123456+0200";
        if (full)
            line["machTimestamp"] = 1000000000LL + index;
        line["messageType"] = types[index % 5];
        if (full)
            line["processImageUUID"] = uuid;
        line["processID"] = 100 + index % 50;
        if (full) {
            line["senderProgramCounter"] = random.bounded(1 << 20);
            line["parentActivityIdentifier"] = 0;
            line["timezoneName"] = "";
        }
        return line.dump();
    };
    // The full form is used only if it fits the target with 10 bytes to spare for a message; a
    // smaller target gets the lean form.
    const bool full = build(true, "").size() + 10 <= target;
    // Measured again for the chosen form. The message has only letters, digits and spaces, which
    // JSON doesn't escape, so each character adds exactly one byte to this base.
    const std::size_t base = build(full, "").size();
    // With index 12, target 400 and base 340 the message needs 60 characters: "12 " plus one
    // 70-character run of words makes 73, which is cut to 60. If the base reaches the target, the
    // inner min keeps the unsigned subtraction from wrapping and leaves a message of 1.
    std::string message = std::to_string(index) + ' ';
    while (message.size() < target - std::min(target - 1, base))
        message += words;
    message.resize(std::max<std::size_t>(target - std::min(target - 1, base), 1));
    return build(full, message);
}

bool prepareFile()
{
    // The bytes double as the mark that the data exists, so the benchmarks of one run share one
    // data set.
    if (!fileBytes.empty())
        return true;
    folder = new QTemporaryDir;
    linesPath = folder->filePath("log.ndjson");
    // A fixed seed gives the same lines on each run, which keeps results comparable between runs.
    QRandomGenerator random(25);
    std::size_t shortest = SIZE_MAX, longest = 0;
    for (int i = 0; i < lineCount; ++i) {
        const std::string line = makeLine(i, random);
        shortest = std::min(shortest, line.size());
        longest = std::max(longest, line.size());
        fileBytes += line;
        fileBytes += '\n';
    }
    QFile file(linesPath);
    // A short write counts as a failure too, since jq would otherwise be timed on fewer lines than
    // ourPipeline.
    if (!file.open(QIODevice::WriteOnly) || file.write(fileBytes.data(), qint64(fileBytes.size())) != qint64(fileBytes.size()))
        return false;
    std::fprintf(stderr, "%d lines of %zu to %zu bytes, %.1f MB in %s\n", lineCount, shortest, longest,
                 double(fileBytes.size()) / 1e6, qPrintable(linesPath));
    return true;
}

// Frames, parses and batches the whole file as the reader thread would; the entries kept.
std::size_t ourPipeline()
{
    // One framer has to span the whole loop, because a 64 KiB cut usually falls inside a line and
    // the rest of it comes with the next chunk.
    LineFramer framer;
    PendingLogBuffer buffer;
    // Counts what the drains return, not what was parsed, so a line lost at any stage makes the
    // total fall short.
    std::size_t kept = 0;
    // 64 chunks of 64 KiB are 4 MiB, or roughly 6,400 lines at the mean length of 650 bytes.
    int chunks = 0;
    for (std::size_t at = 0; at < fileBytes.size(); at += chunkSize) {
        const std::string_view chunk = std::string_view(fileBytes).substr(at, chunkSize);
        for (const std::string& line : framer.append(chunk))
            if (auto entry = SimulatorLogEntry::parse(line))
                buffer.append(1, std::move(*entry));
        // About one flush interval's worth of lines per drain.
        if (++chunks % 64 == 0)
            kept += std::size_t(buffer.drain(1).size());
    }
    if (auto rest = framer.flush())
        if (auto entry = SimulatorLogEntry::parse(*rest))
            buffer.append(1, std::move(*entry));
    // Takes what came after the last drain in the loop: about 65 MB is some 990 chunks, so 15
    // drains happen above and the last 30 or so chunks are left for this one.
    return kept + std::size_t(buffer.drain(1).size());
}

bool runJq()
{
    // Goes through the shell, so the time includes starting the shell and jq. The quotes keep a
    // path with spaces in one piece.
    const std::string command = "jq -c . '" + linesPath.toStdString() + "' > /dev/null";
    return std::system(command.c_str()) == 0;
}

double median(std::vector<double> values)
{
    // Sorts its own copy, so the caller's order stays. The list must not be empty; 9 values give
    // index 4, the middle, and an even count gives the upper of the two middle ones.
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double seconds(const std::chrono::steady_clock::time_point& since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

void Framing(benchmark::State& state)
{
    if (!prepareFile())
        return state.SkipWithError("cannot write the lines");
    for (auto _ : state)
        if (ourPipeline() != std::size_t(lineCount))
            return state.SkipWithError("lines were lost");
    state.SetItemsProcessed(state.iterations() * lineCount);
    state.SetBytesProcessed(state.iterations() * qint64(fileBytes.size()));
}
BENCHMARK(Framing)->Unit(benchmark::kMillisecond);

void Jq(benchmark::State& state)
{
    if (!prepareFile() || QStandardPaths::findExecutable("jq").isEmpty())
        return state.SkipWithError("needs jq (scripts/setup installs it)");
    for (auto _ : state)
        if (!runJq())
            return state.SkipWithError("jq failed");
    state.SetItemsProcessed(state.iterations() * lineCount);
}
BENCHMARK(Jq)->Unit(benchmark::kMillisecond);

void Paired(benchmark::State& state)
{
    if (!prepareFile() || QStandardPaths::findExecutable("jq").isEmpty())
        return state.SkipWithError("needs jq (scripts/setup installs it)");
    // Both sides are timed with the same steady clock, as wall time, right after each other, so a
    // slow spell of the machine tends to hit both.
    std::vector<double> ours, jq;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(ourPipeline());
        ours.push_back(seconds(start));
        start = std::chrono::steady_clock::now();
        if (!runJq())
            return state.SkipWithError("jq failed");
        jq.push_back(seconds(start));
    }
    state.counters["ours_lines_per_s"] = lineCount / median(ours);
    state.counters["jq_lines_per_s"] = lineCount / median(jq);
    // Seconds are inverse to speed, so jq goes on top: 0.5 s for ours and 2 s for jq are 200,000
    // and 50,000 lines per second, a ratio of 4.
    state.counters["ratio"] = median(jq) / median(ours);
}
BENCHMARK(Paired)->Unit(benchmark::kMillisecond)->Iterations(9);

#ifdef QUORVEL_STANDIN_XCRUN
// The stand-in's burst through the production child and service into main-thread batches.
void EndToEnd(benchmark::State& state)
{
    const int burst = int(state.range(0));
    QTemporaryDir home;
    // The environment is set before any child starts, since children inherit it at launch.
    qputenv("SIMCTL_STANDIN_HOME", QFile::encodeName(home.path()));
    qputenv("QUORVEL_XCRUN", QUORVEL_STANDIN_XCRUN);
    const std::string demo = std::string("'") + QUORVEL_STANDIN_XCRUN + "' simctl standin-demo > /dev/null";
    if (std::system(demo.c_str()) != 0)
        return state.SkipWithError("the stand-in's demo set failed");
    // Set after the demo command, so only the stream children see it. For 200,000 it reads
    // "burst:200000,end-after:200000".
    qputenv("SIMCTL_STANDIN_FAULT_LOG_STREAM", "burst:" + QByteArray::number(burst) + ",end-after:"
                                                   + QByteArray::number(burst));
    std::vector<double> linesPerSecond, batchesPerSecond;
    // Kept over all iterations, unlike the two rates, which are reported as medians.
    qsizetype peak = 0;
    for (auto _ : state) {
        SimulatorLogStreamService service(makeSimctlRunner(), SimulatorLogStreamService::standardFlushInterval);
        qsizetype received = 0;
        int batches = 0;
        bool ended = false;
        service.setOnEvent([&](const SimulatorLogStreamService::Event& event) {
            if (const auto* entries = std::get_if<SimulatorLogStreamService::Entries>(&event)) {
                received += entries->entries.size();
                peak = std::max(peak, entries->entries.size());
                ++batches;
            } else {
                // Anything other than a batch ends the wait, a failure included; the count check
                // after the loop tells whether all lines came.
                ended = true;
            }
        });
        // Started before the service, so the measured time covers launching the child up to the
        // end event.
        QElapsedTimer clock;
        clock.start();
        if (!service.start(quorvel::test::demo::phone))
            return state.SkipWithError("the stream did not start");
        // The callback runs from this event loop. The 50 ms limit wakes it even when nothing
        // happens, so the two-minute cap is noticed.
        while (!ended && clock.elapsed() < 120'000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        const double elapsed = double(clock.nsecsElapsed()) / 1e9;
        if (received != burst)
            return state.SkipWithError("lines were lost");
        // Required by UseManualTime, in seconds.
        state.SetIterationTime(elapsed);
        linesPerSecond.push_back(double(received) / elapsed);
        batchesPerSecond.push_back(double(batches) / elapsed);
    }
    qunsetenv("SIMCTL_STANDIN_FAULT_LOG_STREAM");
    state.counters["lines_per_s"] = median(linesPerSecond);
    state.counters["batches_per_s"] = median(batchesPerSecond);
    state.counters["buffer_peak"] = double(peak);
}
BENCHMARK(EndToEnd)->Arg(200'000)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
#endif

} // namespace

int main(int argc, char** argv)
{
    // The application object must exist before the benchmarks use QProcess or the event loop.
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Removes the directory with the generated file. The pointer is still null if no benchmark
    // that needs the file ran, and deleting null does nothing.
    delete folder;
    return 0;
}
