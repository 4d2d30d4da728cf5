#include <ctime>

#include "platform/machine/backend.h"
#include "platform/machine/ends.h"
#include "platform/machine/game_time.h"
#include "platform/machine/test_seam.h"

namespace machine {
GameClock clock;
}

// Boundary k sits at floor(k * 910000 / 60): integers only, so a thousand
// refreshes later the grid has not moved by a unit.
GameTime refresh_boundary_after(GameTime t) {
    if (t < 0) return 0;
    const GameTime k = ((t + 1) * kRefreshHz + kUnitsPerSecond - 1) / kUnitsPerSecond;
    return k * kUnitsPerSecond / kRefreshHz;
}

void wait_for_refresh() {
    backend_advance(refresh_boundary_after(machine::clock.now), WaitKind::Refresh);
}

double seconds_since_midnight() {
    if (machine::test_seam.fixed_clock) return *machine::test_seam.fixed_clock;
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    std::tm local{};
    localtime_r(&ts.tv_sec, &local);
    return local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec + ts.tv_nsec / 1e9;
}
