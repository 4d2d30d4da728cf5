#include "program/program.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "platform/files/fatal_report.h"
#include "platform/files/player_folder.h"
#include "platform/headless/headless.h"
#include "platform/machine/build_info.h"
#include "platform/machine/game_time.h"
#include "platform/platform.h"
#include "platform/replay/replay.h"
#include "shell/command_line.h"
#include "shell/shell.h"

namespace {

// Before anything else, so that a relative FILE is where the player typed it.
bool start_replay(const CommandLine& asked) {
    std::string error;
    bool ok = true;
    if (!asked.record.empty()) ok = start_recording(asked.record, kProgramVersion, asked.overwrite, error);
    if (!asked.replay.empty())
        ok = start_playback(asked.replay, asked.check ? ReplayMode::Checking : ReplayMode::Watching,
                            kProgramVersion, error);
    if (!ok) std::fprintf(stderr, "strandor: %s\n", error.c_str());
    return ok;
}

// A result that could not be written is no result: say so and fail.
int output_written(int status) {
    if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return status;
    std::fprintf(stderr, "strandor: cannot write to standard output: %s\n", std::strerror(errno));
    return 2;
}

// The headless twin: no window, no waiting, game time only.
int check_replay() {
    use_backend(headless_backend);
    // The replay's own bound on game time ends a run that never stops.
    headless::set_time_limit(std::numeric_limits<GameTime>::max());
    headless::keep_logs(false);
    try {
        start_up();
    } catch (const headless::ProgramEnd& end) {
        return output_written(end.status);
    }
}

}  // namespace

int run_program(int argc, char** argv) {
    catch_stop_signals();
    const std::vector<std::string> args(argv + 1, argv + argc);
    const CommandLine asked = parse_command_line(args);
    if (!asked.error.empty()) {
        std::fprintf(stderr, "strandor: %s\nTry 'strandor --help' for more information.\n", asked.error.c_str());
        return 2;
    }
    if (asked.help) {
        std::fputs(help_text(player_folder()).c_str(), stdout);
        return output_written(0);
    }
    if (asked.version) {
        std::fputs(version_text().c_str(), stdout);
        return output_written(0);
    }
    if (!start_replay(asked)) return 2;
    // A replay reads no settings file, so it needs no folder of them.
    if (asked.user_data) {
        if (asked.replay.empty()) enter_player_folder();
    } else
        set_missing_file_hint(missing_settings_hint());
    if (asked.check) return check_replay();
    start_up();
}
