// The window while an online session holds game time: the room screen
// before the start, a stall, a pause, a disk answer on its way.
#include <chrono>

#include "platform/lockstep/lockstep.h"
#include "platform/sdl/backend.h"
#include "platform/sdl/sdl.h"

namespace {

int link_fd = -1;

std::int64_t now_ms() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void idle(Link, int max_ms) {
    if (!sdl_has_window()) {
        sdl_open_window();
        sdl_open_audio();
        sdl_open_pads();
    }
    sdl_pump_events();
    sdl_present_if_due(machine::clock.now);
    // Only here: in the game's own waits a message waits for the next pass.
    sdl_also_wake_on(link_fd);
    sdl_wait_for_events(std::chrono::milliseconds(max_ms));
    sdl_also_wake_on(-1);
}

const LockstepDevice device = {now_ms, idle, 3000, sdl_skip_intro};

}  // namespace

const LockstepDevice& sdl_lockstep_device(int fd) {
    link_fd = fd;
    return device;
}
