// The game in a window: the SDL backend, chosen before anything else.
#include "platform/sdl/backend.h"
#include "program/program.h"

int main(int argc, char** argv) {
    use_backend(sdl_backend);
    return run_program(argc, argv);
}
