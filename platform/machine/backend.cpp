#include "platform/machine/backend.h"

#include <cstdio>

namespace {

// Every program says which backend it runs on before anything else: one
// that forgot stops here, at its first use of the machine.
[[noreturn]] void no_backend_chosen() {
    std::fputs("strandor: no backend chosen: call use_backend first\n", stderr);
    std::fflush(stderr);
    std::abort();
}

void advance(GameTime, WaitKind) { no_backend_chosen(); }
void display_mode_changed() { no_backend_chosen(); }
void palette_written(int, const Rgb6&) { no_backend_chosen(); }
void tone_scheduled(const Tone&) { no_backend_chosen(); }
bool has_screen() { no_backend_chosen(); }
bool fatal_report(const std::string&) { no_backend_chosen(); }
void exit_program(int) { no_backend_chosen(); }

}  // namespace

const Backend no_backend = {advance, display_mode_changed, palette_written, tone_scheduled,
                            has_screen, fatal_report, exit_program};

namespace machine {
const Backend* backend = &no_backend;
}

void use_backend(const Backend& backend) { machine::backend = &backend; }
