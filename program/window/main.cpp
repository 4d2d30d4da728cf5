// The game in a window: the SDL backend, chosen before anything else, and
// online play over WebSocket.
#include "platform/sdl/backend.h"
#include "program/program.h"
#include "program/window/online.h"

int main(int argc, char** argv) {
    use_backend(sdl_backend);
    return run_program(argc, argv, &window_online_play);
}
