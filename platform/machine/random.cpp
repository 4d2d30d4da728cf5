/*
 * Keeps one 64-bit state that seed_random replaces and next_random advances; values scripted by a
 * test go first and leave that state alone.
 */
#include <bit>
#include <cstdint>

#include "platform/machine/random.h"
#include "platform/machine/replay_hooks.h"
#include "platform/machine/test_seam.h"

namespace machine {
RandomState random;
}

namespace {

std::uint64_t splitmix64(std::uint64_t& state) {
    std::uint64_t z = (state += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}

}  // namespace

void seed_random(double seed) {
    // The replay hook may substitute another seed, so it is asked before any use.
    seed = machine::replay_hooks->seed(seed);
    if (seed == 0) seed = 0;  // -0.0 and 0.0 seed alike
    std::uint64_t state = std::bit_cast<std::uint64_t>(seed);
    machine::random.state = splitmix64(state);
}

double next_random() {
    if (!machine::test_seam.scripted_random.empty()) {
        const double value = machine::test_seam.scripted_random.front();
        machine::test_seam.scripted_random.pop_front();
        return value;
    }
    // The top 53 bits scaled by 2^-53 give 0 up to but not including 1.
    return static_cast<double>(splitmix64(machine::random.state) >> 11) * 0x1.0p-53;
}
