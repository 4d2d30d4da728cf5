// Game time: the machine's one clock. It moves only where the game gives up
// control (a keyboard poll, a wait on the tone queue, a wait for the
// refresh), and a backend keeps real time in step with it, or, the twin,
// needs none. platform/machine/ is the bottom of the platform: any file of
// platform/ may include its headers, and it includes none of theirs.
#pragma once

#include <cstdint>

// One integer timebase for everything: 1 unit = 1/910000 s, so a clock tick
// of 1/18.2 s is exactly 50000 units, every tick fraction the game uses
// (0.04, 0.1) is whole, and so are musical note lengths at tempo 120.
using GameTime = std::int64_t;
constexpr GameTime kUnitsPerSecond = 910000;
constexpr GameTime kUnitsPerTick = 50000;
// Cost of one keyboard poll. With the shipped speed delay of 100 this gives
// a move step every 9100 units (10 ms): 100 pixels a second on every machine.
constexpr GameTime kPassCost = 91;
constexpr int kRefreshHz = 60;

// Refresh boundaries sit on an exact grid, k * 910000 / 60, with no drift.
GameTime refresh_boundary_after(GameTime t);

struct GameClock {
    GameTime now = 0;
    std::uint64_t polls = 0;  // keyboard polls so far: when each key was read
};

namespace machine {
extern GameClock clock;
}
