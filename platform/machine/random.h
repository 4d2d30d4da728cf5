// The random generator's state (next_random and seed_random are the game's,
// in platform/platform.h).
#pragma once

#include <cstdint>

struct RandomState {
    std::uint64_t state = 0x853c49e6748fea9bULL;
};

namespace machine {
extern RandomState random;
}
