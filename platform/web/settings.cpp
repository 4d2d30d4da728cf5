// The settings file as the page meets it: a file the player uploads goes
// through the game's own reader before it is kept, so one the game would
// refuse is refused at once, in the reader's words; and a report about the
// stored file reaches the page with the file's own bytes, which the page
// shows as text where the canvas shows the game's escapes.
#include <emscripten.h>

#include <algorithm>
#include <string>
#include <string_view>

#include "platform/replay/format.h"
#include "platform/files/settings_parse.h"
#include "platform/web/web.h"
#include "setup/settings_file.h"

namespace {

std::string upload;  // the page writes a file's bytes here
SettingsProblem problem;

}  // namespace

extern "C" EMSCRIPTEN_KEEPALIVE int web_settings_limit() { return static_cast<int>(kSettingsReadLimit); }

extern "C" EMSCRIPTEN_KEEPALIVE char* web_settings_buffer(int size) {
    upload.assign(static_cast<std::size_t>(std::max(size, 0)), '\0');
    return upload.data();
}

// For the bytes in the buffer: 0 when the game reads them, 1 when its reader
// refuses them (web_settings_problem says why), 2 for a replay.
extern "C" EMSCRIPTEN_KEEPALIVE int web_settings_check() {
    if (std::string_view(upload).starts_with(kReplayMagic)) return 2;
    SettingsRead read;
    read.cut = upload.size() > kSettingsReadLimit;
    read.bytes = upload.substr(0, kSettingsReadLimit);
    problem = settings_problem(kSettingsFileName, std::move(read), kSettingsNumbers);
    return problem.error.empty() ? 0 : 1;
}

extern "C" EMSCRIPTEN_KEEPALIVE const char* web_settings_problem() { return problem.error_as_is.data(); }
extern "C" EMSCRIPTEN_KEEPALIVE int web_settings_problem_bytes() {
    return static_cast<int>(problem.error_as_is.size());
}

std::string web_report_as_is(const std::string& report) {
    const auto line_end = report.find('\n');
    const SettingsProblem stored =
        settings_problem(kSettingsFileName, real_settings_disk.read(kSettingsFileName), kSettingsNumbers);
    if (stored.error.empty() || report.compare(0, line_end, stored.error) != 0) return report;
    return stored.error_as_is + (line_end == std::string::npos ? "" : report.substr(line_end));
}
