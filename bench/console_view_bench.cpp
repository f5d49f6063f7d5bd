// The Console panel under load, on the offscreen platform.
//
// Burst/<lines per second>: log lines arrive as the stream service hands them over, one batch per
// 0.2 s, for 5 s, into the real panel and, alternately in the same iteration, into a bare QListView
// over a QStandardItemModel that appends the same messages and keeps the newest 4,000. A precise
// 2 ms timer probes the event loop: its longest gap is the longest frame. Reports both views'
// longest and 99th-percentile frames (medians over the iterations), the ratio of the longest
// frames (ours / bare), the most main-thread CPU time one batch cost (the 2 ms probe included;
// less disturbed by a busy machine than the gaps) and how far the panel's RSS grew from the second batch to the end (the
// lines themselves are made beforehand and shared).
//
// HugeLines: 500 lines of 2 MB as the log child's framer cuts them (1,000,000 bytes and its marker,
// then the rest), then two typed search characters, then Clear: RSS after each step and the
// longest event-loop gap while typing.
#include "tools/console/ConsoleLogListModel.h"
#include "tools/console/ConsoleLogsView.h"
#include "tools/console/ConsoleLogsViewModel.h"
#include "tools/console/SimulatorLogStreamService.h"

#include "platform/BackgroundWork.h"
#include "platform/UserDefaults.h"
#include "process/LineFramer.h"
#include "selection/TargetSelection.h"
#include "simulator/SimctlClient.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>

#include <malloc.h>
#include <memory>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace {

using namespace quorvel;

constexpr int batchesPerRun = 25; // 5 s of stream
constexpr std::chrono::milliseconds batchInterval{200};
constexpr int bareLimit = 4000;

double rssMegabytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return double(fields.value(1).toLongLong()) * 4096 / (1024 * 1024);
}

// A simctl that knows no devices: the panel needs a selection, not a simulator.
QCoro::Task<ProcessRunner::Result> noDevices(ProcessRequest, std::stop_token)
{
    co_return ProcessRunner::Output{QByteArrayLiteral("{\"devices\":{}}"), {}, 0, false};
}

// The Console panel over its model, with no stream behind it: batches are handed in directly.
struct Panel {
    QTemporaryDir folder;
    UserDefaults defaults{folder.filePath(QStringLiteral("Quorvel.plist"))};
    SimulatorDiscoveryService discovery{SimctlClient{&noDevices}};
    SimulatorAppDiscoveryService appDiscovery{&noDevices};
    TargetSelection selection{discovery, appDiscovery, SimulatorSelectionStore{&defaults}};
    SimulatorLogStreamService service{&noDevices, SimulatorLogStreamService::standardFlushInterval};
    ConsoleLogsViewModel model{selection, appDiscovery, service};
    ConsoleLogsView view{model, ConsoleLogsView::Options{}};

    Panel()
    {
        view.resize(420, 640);
        view.show();
        model.setState(ConsoleStreamState::Streaming{});
    }
    void deliver(const QList<SimulatorLogEntry>& batch)
    {
        model.handleStreamEvent(SimulatorLogStreamService::Entries{batch});
    }
};

// What a plain Qt program would do with the same lines.
struct BareList {
    QStandardItemModel model;
    QListView view;

    BareList()
    {
        view.setModel(&model);
        view.resize(420, 480);
        view.show();
    }
    void deliver(const QList<SimulatorLogEntry>& batch)
    {
        QList<QStandardItem*> items;
        items.reserve(batch.size());
        for (const SimulatorLogEntry& entry : batch)
            items << new QStandardItem(entry.message);
        model.invisibleRootItem()->appendRows(items);
        if (model.rowCount() > bareLimit)
            model.removeRows(0, model.rowCount() - bareLimit);
        view.scrollToBottom();
    }
};

// Lines shaped like the stand-in's burst: messages of 8 to 288 characters, every level.
QList<SimulatorLogEntry> makeBatch(int size, int& next)
{
    static const QString words = QStringLiteral("lorem ipsum dolor sit amet consectetur adipiscing elit sed do ");
    static const SimulatorLogLevel levels[] = {SimulatorLogLevel::notice, SimulatorLogLevel::info,
                                               SimulatorLogLevel::debug, SimulatorLogLevel::error,
                                               SimulatorLogLevel::fault};
    QList<SimulatorLogEntry> batch;
    batch.reserve(size);
    for (int i = 0; i < size; ++i, ++next) {
        SimulatorLogEntry entry;
        entry.id = QUuid::createUuid();
        QString message = QString::number(next) + u' ';
        const qsizetype length = 8 + (qsizetype(next) * 97) % 280;
        while (message.size() < length)
            message += words;
        message.truncate(length);
        entry.message = message;
        entry.raw = message;
        entry.level = levels[next % 5];
        entry.processImagePath = QStringLiteral("/usr/libexec/burstd");
        entry.subsystem = QStringLiteral("com.example.burst");
        entry.processID = 4242;
        batch << entry;
    }
    return batch;
}

struct Frames {
    qint64 longest = 0;
    qint64 p99 = 0;
    double busiest = 0; // the most main-thread CPU time between two batches, in ms
    double rssGrowth = 0; // from the second batch to the end
};

double threadCpuMilliseconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// Runs the event loop while `deliver` gets one batch per interval; the gaps of a 2 ms probe.
template <typename Deliver>
Frames runBurst(const std::vector<QList<SimulatorLogEntry>>& batches, Deliver deliver)
{
    std::vector<qint64> gaps;
    QElapsedTimer gap;
    QTimer probe;
    probe.setTimerType(Qt::PreciseTimer);
    probe.setInterval(2);
    QObject::connect(&probe, &QTimer::timeout, [&] { gaps.push_back(gap.restart()); });
    QElapsedTimer clock;
    clock.start();
    gap.start();
    probe.start();
    double rssAtSecond = 0;
    double busiest = 0;
    double cpuAtBatch = 0;
    for (std::size_t i = 0; i <= batches.size(); ++i) {
        while (clock.elapsed() < qint64(i + 1) * batchInterval.count())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        if (i > 0)
            busiest = std::max(busiest, threadCpuMilliseconds() - cpuAtBatch);
        if (i == batches.size())
            break;
        cpuAtBatch = threadCpuMilliseconds();
        deliver(batches[i]);
        if (i == 1)
            rssAtSecond = rssMegabytes();
    }
    probe.stop();
    std::sort(gaps.begin(), gaps.end());
    return {gaps.back(), gaps[gaps.size() * 99 / 100], busiest, rssMegabytes() - rssAtSecond};
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void Burst(benchmark::State& state)
{
    const int batchSize = int(state.range(0) * batchInterval.count() / 1000);
    int next = 0;
    std::vector<QList<SimulatorLogEntry>> batches;
    for (int i = 0; i < batchesPerRun; ++i)
        batches.push_back(makeBatch(batchSize, next));
    std::vector<double> oursLongest, oursP99, oursBusiest, oursGrowth, bareLongest, bareP99, bareBusiest;
    for (auto _ : state) {
        {
            Panel panel;
            const Frames ours = runBurst(batches, [&](const QList<SimulatorLogEntry>& batch) { panel.deliver(batch); });
            oursLongest.push_back(double(ours.longest));
            oursP99.push_back(double(ours.p99));
            oursBusiest.push_back(ours.busiest);
            oursGrowth.push_back(ours.rssGrowth);
        }
        {
            BareList bare;
            const Frames frames =
                runBurst(batches, [&](const QList<SimulatorLogEntry>& batch) { bare.deliver(batch); });
            bareLongest.push_back(double(frames.longest));
            bareP99.push_back(double(frames.p99));
            bareBusiest.push_back(frames.busiest);
        }
    }
    state.counters["ours_longest_ms"] = median(oursLongest);
    state.counters["ours_p99_ms"] = median(oursP99);
    state.counters["bare_longest_ms"] = median(bareLongest);
    state.counters["bare_p99_ms"] = median(bareP99);
    state.counters["ours_cpu_per_batch_ms"] = median(oursBusiest);
    state.counters["bare_cpu_per_batch_ms"] = median(bareBusiest);
    state.counters["ratio"] = median(oursLongest) / std::max(1.0, median(bareLongest));
    state.counters["ours_rss_growth_MB"] = median(oursGrowth);
}
BENCHMARK(Burst)->Arg(10'000)->Arg(50'000)->Iterations(3)->Unit(benchmark::kMillisecond);

void HugeLines(benchmark::State& state)
{
    constexpr int lines = 500;
    constexpr qsizetype lineBytes = 2 * 1024 * 1024;
    for (auto _ : state) {
        Panel panel;
        QCoreApplication::processEvents();
        const double before = rssMegabytes();
        // The framer's pieces of each line: its first 1,000,000 bytes with the marker, then the
        // next 1,000,000 with the marker, then the rest.
        const QString marker =
            QString::fromUtf8(LineFramer::truncationMarker.data(), qsizetype(LineFramer::truncationMarker.size()));
        for (int i = 0; i < lines; ++i) {
            QList<SimulatorLogEntry> batch;
            for (const qsizetype piece :
                 {qsizetype(LineFramer::maximumLineBytes), qsizetype(LineFramer::maximumLineBytes),
                  lineBytes - 2 * qsizetype(LineFramer::maximumLineBytes)}) {
                SimulatorLogEntry entry;
                entry.id = QUuid::createUuid();
                entry.message = QString(piece, QChar(u'a' + i % 26));
                if (piece == qsizetype(LineFramer::maximumLineBytes))
                    entry.message += marker;
                entry.raw = entry.message;
                batch << entry;
            }
            panel.deliver(batch);
            QCoreApplication::processEvents();
        }
        const double filled = rssMegabytes();
        const qsizetype kept = panel.model.entries().size();

        qint64 worst = 0;
        QElapsedTimer gap;
        QTimer probe;
        probe.setTimerType(Qt::PreciseTimer);
        probe.setInterval(2);
        QObject::connect(&probe, &QTimer::timeout, [&] { worst = std::max(worst, gap.restart()); });
        gap.start();
        probe.start();
        for (const QString& text : {QStringLiteral("q"), QStringLiteral("qz")}) {
            QTimer::singleShot(0, &panel.view, [&panel, text] {
                panel.view.searchField()->setText(text);
                emit panel.view.searchField()->textEdited(text);
            });
            QElapsedTimer settle;
            settle.start();
            while (settle.elapsed() < 100)
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        }
        probe.stop();
        panel.view.clearButton()->click();
        QCoreApplication::processEvents();
        const double cleared = rssMegabytes();

        state.counters["entries_kept"] = double(kept);
        state.counters["rss_before_MB"] = before;
        state.counters["rss_filled_MB"] = filled;
        state.counters["search_stall_ms"] = double(worst);
        state.counters["rss_after_clear_MB"] = cleared;
    }
}
BENCHMARK(HugeLines)->Iterations(1)->Unit(benchmark::kMillisecond);

// A long stream let go: 1,000,000 lines of the burst's shape in batches of 200,000, made on another
// thread (as a stream that outran the panel hands them over; it keeps the newest 4,000), then the stream stopped, as when the panel closes.
// RSS before, at the peak and after the stop (the memory goes back on a worker), in MB; the
// baseline is the RSS before, and `held_after_stop_mb` what stays over it.
void StreamLetGo(benchmark::State& state)
{
    constexpr int batchSize = 200'000;
    constexpr int batches = 5;
    for (auto _ : state) {
        auto panel = std::make_unique<Panel>();
        QCoreApplication::processEvents();
        BackgroundWork::discardablePool().waitForDone();
        malloc_trim(0);
        {
            QFile clear(QStringLiteral("/proc/self/clear_refs"));
            if (clear.open(QIODevice::WriteOnly))
                clear.write("5"); // the peak starts over from here
        }
        const double before = rssMegabytes();
        int next = 0;
        // Made on one thread that lives as long as the stream, as the stream's reader makes them.
        std::mutex lock;
        std::condition_variable changed;
        std::optional<QList<SimulatorLogEntry>> handedOver;
        std::thread reader([&] {
            for (int i = 0; i < batches; ++i) {
                QList<SimulatorLogEntry> batch = makeBatch(batchSize, next);
                std::unique_lock held(lock);
                changed.wait(held, [&] { return !handedOver; });
                handedOver = std::move(batch);
                changed.notify_all();
            }
        });
        for (int i = 0; i < batches; ++i) {
            QList<SimulatorLogEntry> batch;
            {
                std::unique_lock held(lock);
                changed.wait(held, [&] { return handedOver.has_value(); });
                batch = std::move(*handedOver);
                handedOver.reset();
                changed.notify_all();
            }
            panel->deliver(batch);
            batch.clear();
            QCoreApplication::processEvents();
        }
        reader.join();
        double peak = 0;
        {
            QFile status(QStringLiteral("/proc/self/status"));
            if (status.open(QIODevice::ReadOnly))
                for (const QByteArray& line : status.readAll().split('\n'))
                    if (line.startsWith("VmHWM:"))
                        peak = line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024;
        }
        panel->model.stopStream();
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
        BackgroundWork::discardablePool().waitForDone();
        const double after = rssMegabytes();
        state.counters["entries_kept"] = double(panel->model.entries().size());
        state.counters["rss_before_MB"] = before;
        state.counters["rss_peak_MB"] = peak;
        state.counters["rss_after_stop_MB"] = after;
        state.counters["held_after_stop_MB"] = after - before;
    }
}
BENCHMARK(StreamLetGo)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
