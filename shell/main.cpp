#include <cstdio>
#include <limits>
#include <string>

#include "platform/backend.h"
#include "platform/headless.h"
#include "platform/replay.h"
#include "shell/command_line.h"
#include "shell/shell.h"
#include "shell/version.h"

namespace {

// Opens what the options name before anything starts; false when one cannot be used.
bool start_replay(const CommandLine& options) {
    std::string error;
    bool ok = true;
    if (!options.record.empty()) ok = start_recording(options.record, kGameVersion, error);
    if (!options.replay.empty())
        ok = start_playback(options.replay, options.check ? ReplayMode::Checking : ReplayMode::Watching,
                            kGameVersion, error);
    if (!ok) std::fprintf(stderr, "strandor: %s\n", error.c_str());
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    CommandLine options;
    std::string error;
    if (!parse_command_line(argc, argv, options, error)) {
        std::fprintf(stderr, "strandor: %s\n", error.c_str());
        return 2;
    }
    if (!start_replay(options)) return 2;
    if (!options.check) start_up();
    // Checking runs on the headless twin: no window, no waiting, game time only.
    use_backend(headless_backend);
    // The replay's own bound on game time ends a run that never stops.
    headless::set_time_limit(std::numeric_limits<GameTime>::max());
    try {
        start_up();
    } catch (const headless::ProgramEnd& end) {
        return end.status;
    }
}
