#pragma once

#include "simulator/SimctlRunner.h"

#include <memory>

namespace quorvel::test {

// `run` with every read's time-out (and only a read's) cut to half a second while `cut` holds: a read
// that never answers ends within the test, through the same time-out as the program's.
inline SimctlRunner readsCutShort(SimctlRunner run,
                                  std::shared_ptr<const bool> cut = std::make_shared<const bool>(true))
{
    return SimctlRunner([run = std::move(run), cut = std::move(cut)](ProcessRequest request, std::stop_token stop) {
        if (*cut && request.timeout == readTimeout)
            request.timeout = 0.5;
        return run(std::move(request), std::move(stop));
    });
}

} // namespace quorvel::test
