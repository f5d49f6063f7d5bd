#pragma once

#include <QElapsedTimer>

#include <malloc.h>

#include <algorithm>
#include <limits>

namespace quorvel::test {

// How much longer `work(large)` takes than `work(small)`, each the best of three runs so that a busy
// machine does not decide. Each run starts with the freed memory given back, so that both pay for
// the pages they touch: where a page's first touch is dear, a small input that reused the last
// run's pages looked several times cheaper than it grows.
template <typename Work>
double timeRatio(Work work, int small, int large)
{
    const auto best = [&](int scale) {
        qint64 fastest = std::numeric_limits<qint64>::max();
        for (int run = 0; run < 3; ++run) {
            malloc_trim(0);
            QElapsedTimer clock;
            clock.start();
            work(scale);
            fastest = std::min(fastest, clock.nsecsElapsed());
        }
        return double(std::max<qint64>(fastest, 1));
    };
    const double first = best(small);
    return best(large) / first;
}

// How much longer `work(16)` takes than `work(1)`, where the argument scales the input: about 16
// for work that grows linearly, 256 for quadratic work. The range is wide so that caches and a busy
// machine, which move the ratio a few times either way, cannot pass for a change of kind. The exact
// ratios are benchmarks.
template <typename Work>
double growthOverSixteenfoldInput(Work work)
{
    return timeRatio(work, 1, 16);
}

} // namespace quorvel::test
