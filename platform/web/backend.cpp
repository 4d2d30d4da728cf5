// The browser backend's table and the hooks that end or report.
#include <emscripten.h>

#include "platform/screen/screen.h"
#include "platform/sound/tone_queue.h"
#include "platform/web/backend.h"
#include "platform/web/web.h"

namespace {

bool screen_shown = false;

void display_mode_changed() {
    if (machine::screen.mode != DisplayMode::Text80) screen_shown = true;
    web_mode_changed();
    web_skip_mode_changed();
}

void palette_written(int, const Rgb6&) {}

void tone_scheduled(const Tone& tone) { web_queue_tone(tone); }

bool has_screen() { return screen_shown; }

EM_JS(void, page_show_report, (const char* text, int bytes, int on_screen), {
    Module.strandor.showReport(HEAPU8.slice(text, text + bytes), !!on_screen);
});

// On the canvas the game waits for a key as in the window; before there is
// a picture the page shows the report, with a way back.
bool fatal_report(const std::string& text) {
    const std::string shown = screen_shown ? text : web_report_as_is(text);
    page_show_report(shown.data(), static_cast<int>(shown.size()), screen_shown);
    return screen_shown;
}

EM_JS(void, page_ended, (int status), { Module.strandor.ended(status); });

void exit_program(int status) {
    web_session_ending();
    web_close_audio();
    page_ended(status);
    emscripten_force_exit(status);
}

}  // namespace

const Backend web_backend = {web_advance, display_mode_changed, palette_written, tone_scheduled,
                             has_screen, fatal_report, exit_program};
