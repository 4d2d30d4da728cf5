#include <bit>
#include <cstdint>

#include "platform/machine/machine.h"
#include "platform/replay/replay.h"

namespace {

std::uint64_t splitmix64(std::uint64_t& state) {
    std::uint64_t z = (state += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}

}  // namespace

void seed_random(double seed) {
    seed = replay_seed(seed);
    if (seed == 0) seed = 0;  // -0.0 and 0.0 seed alike
    std::uint64_t state = std::bit_cast<std::uint64_t>(seed);
    machine.random_state = splitmix64(state);
}

double next_random() {
    if (!machine.scripted_random.empty()) {
        const double value = machine.scripted_random.front();
        machine.scripted_random.pop_front();
        return value;
    }
    return static_cast<double>(splitmix64(machine.random_state) >> 11) * 0x1.0p-53;
}
