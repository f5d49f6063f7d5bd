// Every fuzz target over inputs that are slow rather than strange (SlowInputs.h).
#include "SlowInputs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

namespace {

using namespace quorvel::slowinputs;

#if defined(__SANITIZE_ADDRESS__)
constexpr double slowdown = 5; // the sanitizers' own cost
#else
constexpr double slowdown = 1;
#endif

class SlowInputs : public ::testing::TestWithParam<SlowInput> { };

// Ten times an input's typical time, and at least a second: only a reading that blows up fails,
// not a busy machine. The figures themselves are in bench/fuzz_inputs_bench.
TEST_P(SlowInputs, AreReadInASecondOrTwo)
{
    const QByteArray input = GetParam().make();
    const double start = threadCpuMs();
    GetParam().entry(reinterpret_cast<const std::uint8_t*>(input.constData()), std::size_t(input.size()));
    const double spent = threadCpuMs() - start;
    std::printf("%s: %.0f ms of CPU time (%lld bytes)\n", GetParam().name, spent, (long long)input.size());
    EXPECT_LT(spent, 10 * std::max(GetParam().typicalMs, 100) * slowdown) << input.size() << " bytes";
}

INSTANTIATE_TEST_SUITE_P(FuzzTargets, SlowInputs, ::testing::ValuesIn(slowInputs),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
