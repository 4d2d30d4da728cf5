// The settings file as the page meets it: a file the player uploads goes
// through the game's own reader before it is kept, so one the game would
// refuse is refused at once, in the reader's words; and a report about the
// stored file reaches the page with the file's own bytes, which the page
// shows as text where the canvas shows the game's escapes.
#include <emscripten.h>

#include <algorithm>
#include <string>
#include <string_view>

#include "platform/files/files.h"
#include "platform/files/settings_parse.h"
#include "platform/replay/format.h"
#include "platform/web/backend.h"
#include "platform/web/web.h"

namespace {

struct PageSettings {
    std::string name;       // as the program named it
    int numbers = 0;
    std::string upload;     // the page writes a file's bytes here
    SettingsProblem problem;
};

PageSettings page;

}  // namespace

void web_settings_file(const char* name, int numbers) {
    page.name = name;
    page.numbers = numbers;
}

extern "C" EMSCRIPTEN_KEEPALIVE int web_settings_limit() { return static_cast<int>(kSettingsReadLimit); }

extern "C" EMSCRIPTEN_KEEPALIVE char* web_settings_buffer(int size) {
    page.upload.assign(static_cast<std::size_t>(std::max(size, 0)), '\0');
    return page.upload.data();
}

// For the bytes in the buffer: 0 when the game reads them, 1 when its reader
// refuses them (web_settings_problem says why), 2 for a replay.
extern "C" EMSCRIPTEN_KEEPALIVE int web_settings_check() {
    if (std::string_view(page.upload).starts_with(kReplayMagic)) return 2;
    SettingsRead read;
    read.cut = page.upload.size() > kSettingsReadLimit;
    read.bytes = page.upload.substr(0, kSettingsReadLimit);
    page.problem = settings_problem(page.name, std::move(read), page.numbers);
    return page.problem.error.empty() ? 0 : 1;
}

extern "C" EMSCRIPTEN_KEEPALIVE const char* web_settings_problem() { return page.problem.error_as_is.data(); }
extern "C" EMSCRIPTEN_KEEPALIVE int web_settings_problem_bytes() {
    return static_cast<int>(page.problem.error_as_is.size());
}

std::string web_report_as_is(const std::string& report) {
    const auto line_end = report.find('\n');
    const SettingsProblem stored =
        settings_problem(page.name, real_settings_disk.read(page.name), page.numbers);
    if (stored.error.empty() || report.compare(0, line_end, stored.error) != 0) return report;
    return stored.error_as_is + (line_end == std::string::npos ? "" : report.substr(line_end));
}
