// Every fuzz target over the slow inputs that tests/fuzz runs (tests/fuzz/SlowInputs.h): the CPU
// time each takes, beside a bare read of the same bytes (a copy, and a count of one byte through
// it), which tells what touching that much memory costs on this machine. The test allows each
// input ten times its typical figure; these are the figures.
//
// Counters: the target's median CPU time (ms) and per megabyte of input, the bare median, and the
// ratio of the two.
#include "SlowInputs.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <algorithm>
#include <vector>

namespace {

using namespace quorvel::slowinputs;

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void run(benchmark::State& state, const SlowInput& input)
{
    const QByteArray bytes = input.make();
    std::vector<double> target, bare;
    for (auto _ : state) {
        malloc_trim(0);
        double start = threadCpuMs();
        {
            QByteArray copy(bytes.constData(), bytes.size());
            benchmark::DoNotOptimize(copy.count('<') + copy.count('('));
        }
        bare.push_back(threadCpuMs() - start);
        malloc_trim(0);
        start = threadCpuMs();
        input.entry(reinterpret_cast<const std::uint8_t*>(bytes.constData()), std::size_t(bytes.size()));
        target.push_back(threadCpuMs() - start);
    }
    const double megabytes = double(bytes.size()) / 1e6;
    state.counters["bytes"] = double(bytes.size());
    state.counters["cpu_ms"] = median(target);
    state.counters["cpu_ms_per_MB"] = median(target) / megabytes;
    state.counters["bare_cpu_ms"] = median(bare);
    state.counters["ratio"] = median(target) / std::max(median(bare), 0.001);
    state.counters["typical_ms"] = input.typicalMs;
}

} // namespace

int main(int argc, char** argv)
{
    for (const SlowInput& input : slowInputs)
        benchmark::RegisterBenchmark(input.name, [&input](benchmark::State& state) { run(state, input); })
            ->Iterations(3)
            ->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
