/*
 * Supplies random numbers from one generator per process, which is built and seeded on first use.
 */
#include "Random.h"

#include <random>

namespace quorvel::standin::Random {

namespace {

std::mt19937_64& generator()
{
    static std::mt19937_64 engine = [] {
        std::random_device device;
        std::seed_seq seed {device(), device(), device(), device(), device(), device(), device(), device()};
        return std::mt19937_64(seed);
    }();
    return engine;
}

} // namespace

std::uint64_t next64() { return generator()(); }

std::int64_t bounded(std::int64_t lowest, std::int64_t highest)
{
    // The distribution includes both ends, hence the minus one: bounded(0, 10) gives 0 to 9.
    // lowest must be less than highest.
    return std::uniform_int_distribution<std::int64_t>(lowest, highest - 1)(generator());
}

} // namespace quorvel::standin::Random
