// One headless machine in an online session, for benchmarks of the online
// play on real links: it plays the whole session of the online tests (the
// menus, a save and a load, names, three rounds, Quit to DOS), pressing its
// seat's share of the keys, paced to real time as a window is, and says at
// the end how long it waited for the room's ticks.
//
//   online_peer --host ws://HOST:PORT --players N [--name NAME] [--record FILE]
//   online_peer --join ws://HOST:PORT/CODE [--name NAME] [--record FILE]
//   online_peer --watch ws://HOST:PORT/CODE
//
// The host prints the join address on standard output and starts once N
// players are in. It writes the settings the script is made for (N human
// cycles, none of the computer's, five rounds) to STRANDOR.CFG in its
// folder: run it in a folder of its own. The last line, on
// standard error: "online_peer: seat S of N, D 12, 4321 ticks, 3 waits over
// 100 ms (longest 140 ms; 2 of them for the host's disk answer), 1.2 s
// waited in 57 waits, 61.0 s; the session came ...", the waits those of
// play (the session's start is its own figure).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>

#include "lockstep/session_script.h"
#include "platform/headless/headless.h"
#include "platform/lockstep/lockstep.h"
#include "platform/machine/build_info.h"
#include "platform/machine/pacer.h"
#include "platform/net/ws/client.h"
#include "platform/online/room_code.h"
#include "platform/replay/replay.h"
#include "shell/shell.h"
#include "state/settings_file.h"
#include "state/state.h"

namespace {

using Clock = std::chrono::steady_clock;

std::int64_t now_ns() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
}

// The twin kept in step with real time by the core's pacer, as the window is.
void paced_advance(GameTime target, WaitKind kind) {
    Pacer& p = machine::pacer;
    pace_begin(p, now_ns(), machine::clock.now, 1);
    if (!pace_due(p, now_ns(), target))
        std::this_thread::sleep_until(Clock::time_point(std::chrono::nanoseconds(pace_real_time(p, target) - kPaceLeadNs)));
    headless_backend.advance(target, kind);
}

Backend paced;

int usage() {
    std::fprintf(stderr, "usage: online_peer --host URL --players N | --join ROOM | --watch ROOM [--name NAME] "
                         "[--record FILE]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::string host, join, watch, name = "peer", record;
    int players = 2;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i], value = argv[i + 1];
        if (option == "--host") host = value;
        else if (option == "--join") join = value;
        else if (option == "--watch") watch = value;
        else if (option == "--name") name = value;
        else if (option == "--record") record = value;
        else if (option == "--players") players = std::clamp(std::atoi(value.c_str()), 1, 4);
        else return usage();
    }
    const std::string address = !host.empty() ? host : !join.empty() ? join : watch;
    online::RoomAddress room;
    std::string why;
    if (address.empty() || !online::parse_room_address(address, room, why)) return usage();

    headless::reset();
    reset_game_state();
    headless::set_time_limit(3600 * kUnitsPerSecond);
    headless::keep_logs(false);
    paced = headless_backend;
    paced.advance = paced_advance;
    machine::backend = &paced;
    if (!record.empty() && !start_recording(record, kProgramVersion, true, why)) {
        std::fprintf(stderr, "online_peer: %s\n", why.c_str());
        return 2;
    }
    if (!host.empty()) {
        scripted::Settings settings;
        for (int i = 0; i < 4; ++i) settings.modes[i] = i < players ? 1 : 0;
        settings.rounds = 5;
        std::ofstream(kSettingsFileName, std::ios::binary) << settings.file();
    }
    LockstepAsk ask;
    ask.role = !host.empty() ? online::Role::Create : !join.empty() ? online::Role::Join : online::Role::Watch;
    ask.code = room.code;
    ask.name = ask.role == online::Role::Watch ? "" : name;
    ask.server = "ws://" + room.host + ":" + std::to_string(room.port);
    ask.settings_file = kSettingsFileName;
    ask.start_with = ask.role == online::Role::Create ? players : 0;
    const auto began = Clock::now();
    int status = 0;
    try {
        lockstep_begin(ws_connect(room.host, room.port, "/" + room.code), ask, headless_lockstep_device);
        // This seat's share of the keys, dealt in turn as the tests deal them.
        const online::Session& session = machine::lockstep.peer.session;
        const int seats = static_cast<int>(session.seats.size());
        double play = 0;
        const scripted::Script all = scripted::whole_session(seats, play);
        scripted::Script mine;
        if (session.seat > 0) {
            for (std::size_t i = 0; i < all.presses.size(); ++i)
                if (static_cast<int>(i % static_cast<std::size_t>(seats)) == session.seat - 1)
                    mine.presses.push_back(all.presses[i]);
            scripted::steer(mine, play);
        }
        for (const scripted::Press& p : mine.presses)
            headless::schedule_key(static_cast<GameTime>(p.at * kUnitsPerSecond), p.key);
        start_up();
    } catch (const headless::ProgramEnd& end) {
        status = end.status;
    } catch (const headless::TimeLimitReached&) {
        status = 3;
    }
    const Lockstep& s = machine::lockstep;
    const double seconds = std::chrono::duration<double>(Clock::now() - began).count();
    std::fprintf(stderr,
                 "online_peer: seat %d of %zu, D %d, %lld ticks, %lld waits over 100 ms (longest %lld ms; %lld of them "
                 "for the host's disk answer), "
                 "%.1f s waited in %lld waits, %.1f s; the session came %lld ms after the hello, its first tick "
                 "%lld ms after that\n",
                 s.peer.session.seat, s.peer.session.seats.size(), s.peer.session.delay,
                 static_cast<long long>(s.next_tick), static_cast<long long>(s.stats.stalls_over_100ms),
                 static_cast<long long>(s.stats.longest_ms),
                 static_cast<long long>(s.stats.disk_stalls_over_100ms), static_cast<double>(s.stats.waited_ms) / 1000,
                 static_cast<long long>(s.stats.waits), seconds,
                 static_cast<long long>(s.stats.session_ms - s.stats.begun_ms),
                 static_cast<long long>(s.stats.first_tick_ms - s.stats.session_ms));
    return status;
}
