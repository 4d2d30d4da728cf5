#include "program/program.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "platform/files/fatal_report.h"
#include "platform/files/player_folder.h"
#include "platform/headless/headless.h"
#include "platform/machine/build_info.h"
#include "platform/lockstep/lockstep.h"
#include "platform/machine/game_time.h"
#include "platform/online/protocol.h"
#include "platform/online/room_code.h"
#include "platform/platform.h"
#include "platform/replay/replay.h"
#include "shell/command_line.h"
#include "shell/shell.h"
#include "state/settings_file.h"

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

// How the others see this player: the name asked for, or the login name,
// cut to what a room takes.
std::string player_name(const std::string& asked) {
    std::string name = asked;
    if (name.empty())
        if (const char* user = std::getenv("USER")) name = user;
    if (name.empty())
        if (const char* login = getlogin()) name = login;
    std::string kept;
    for (const char c : name)
        if (c >= 32 && c < 127 && kept.size() < online::kMaxNameBytes) kept.push_back(c);
    return kept.empty() ? "player" : kept;
}

int usage_error(const std::string& what) {
    std::fprintf(stderr, "strandor: %s\nTry 'strandor --help' for more information.\n", what.c_str());
    return 2;
}

// Online: the link and the room's screen, until the session starts; 0 then
// (the game follows), else the exit status.
int join_online(const CommandLine& asked, const OnlinePlay* online) {
    if (!online) {
        std::fprintf(stderr, "strandor: this program does not play online\n");
        return 2;
    }
    std::string address = asked.host ? asked.host_at : !asked.join.empty() ? asked.join : asked.watch;
    // The page's address of a room is as good as the room's own.
    if (address.starts_with("http://")) address = "ws://" + address.substr(7);
    std::string shown, why;
    if (asked.host && address.empty()) {
        address = online->serve(shown, why);
        if (address.empty()) {
            std::fprintf(stderr, "strandor: cannot run a rooms server: %s\n", why.c_str());
            return 1;
        }
    }
    online::RoomAddress room;
    if (!online::parse_room_address(address, room, why)) return usage_error(why);
    if (asked.host && !room.code.empty()) return usage_error("option '--host' takes ws://HOST:PORT, without a room");
    if (!asked.host && room.code.empty())
        return usage_error("option '" + std::string(asked.join.empty() ? "--watch" : "--join") +
                           "' needs ws://HOST:PORT/CODE");
    if (shown.empty()) shown = "ws://" + address.substr(5, address.find('/', 5) - 5);
    LockstepAsk ask;
    ask.role = asked.host ? online::Role::Create : asked.join.empty() ? online::Role::Watch : online::Role::Join;
    ask.code = room.code;
    ask.name = ask.role == online::Role::Watch ? "" : player_name(asked.name);
    ask.server = shown;
    ask.settings_file = kSettingsFileName;
    const Link link = online->connect(room.host, room.port, "/" + room.code);
    lockstep_begin(link, ask, online->device(link));
    return 0;
}

}  // namespace

int run_program(int argc, char** argv, const OnlinePlay* online) {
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
    if (asked.host || !asked.join.empty() || !asked.watch.empty())
        if (const int status = join_online(asked, online)) return status;
    start_up();
}
