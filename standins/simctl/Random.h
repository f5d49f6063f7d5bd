#pragma once

#include <cstdint>

namespace quorvel::standin::Random {

// Seeded from the system's entropy once per process; not for secrets.
std::uint64_t next64();
// A number in [lowest, highest).
std::int64_t bounded(std::int64_t lowest, std::int64_t highest);

} // namespace quorvel::standin::Random
