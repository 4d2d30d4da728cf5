// The page in an online session: what the page asked (create, join, watch),
// the session's waits as the page's own, and the room for the page's room
// screen, which is HTML around the canvas (web/page.js), not the game's
// picture. Every page keeps a recording of its session for "Download replay".
#include <emscripten.h>

#include <string>

#include "platform/lockstep/lockstep.h"
#include "platform/machine/build_info.h"
#include "platform/replay/replay.h"
#include "platform/web/backend.h"
#include "platform/web/web.h"

namespace {

// Where the page keeps the session's replay, beside the settings file.
constexpr const char* kSessionReplay = "/strandor/session.replay";

std::string shown_room;

EM_JS(double, page_now_ms, (), { return performance.now(); });
EM_JS(void, page_room, (const char* json, int bytes), { Module.strandor.room(UTF8ToString(json, bytes)); });
// The page's ask as "ROLE\nURL\nCODE\nNAME" (ROLE create, join or watch), or empty.
EM_JS(int, page_online_ask, (char* to, int room), {
    const ask = Module.strandor.onlineAsk();
    stringToUTF8(ask, to, room);
    return lengthBytesUTF8(ask);
});

EM_JS(void, page_note, (const char* text), { Module.strandor.note(UTF8ToString(text)); });

std::int64_t now_ms() { return static_cast<std::int64_t>(page_now_ms()); }

void tell_room() {
    const Lockstep& s = machine::lockstep;
    std::string why;
    const LinkStatus status = s.link.ops ? link_status(s.link, why) : LinkStatus::Closed;
    std::string json = web_room_json(s.peer, status, why);
    if (json == shown_room) return;
    shown_room = std::move(json);
    page_room(shown_room.data(), static_cast<int>(shown_room.size()));
}

// The page's one wait, which a message or a key ends.
void idle(Link, int max_ms) {
    web_yield(max_ms, false);
    tell_room();
    // A session's pause holds game time here: the page says how to go on.
    web_guide_update();
}

const LockstepDevice web_lockstep_device = {now_ms, idle, 0, web_apply_skip_intro};

std::string line(std::string& rest) {
    const std::size_t end = rest.find('\n');
    std::string first = rest.substr(0, end);
    rest = end == std::string::npos ? "" : rest.substr(end + 1);
    return first;
}

}  // namespace

bool web_begin_session(const char* settings_file) {
    char text[512];
    const int bytes = page_online_ask(text, sizeof text);
    if (bytes <= 0 || bytes >= static_cast<int>(sizeof text)) return false;
    std::string rest(text, static_cast<std::size_t>(bytes));
    const std::string role = line(rest), url = line(rest);
    LockstepAsk ask;
    ask.role = role == "watch" ? online::Role::Watch : role == "join" ? online::Role::Join : online::Role::Create;
    ask.code = line(rest);
    ask.name = line(rest);
    ask.server = url;
    ask.settings_file = settings_file;
    std::string error;
    if (!start_recording(kSessionReplay, kProgramVersion, true, error)) page_note(("This session is not recorded: " + error).c_str());
    lockstep_begin(web_link_open(url + "/" + ask.code), ask, web_lockstep_device);
    tell_room();
    return true;
}

bool web_in_session() { return lockstep_active(); }

void web_session_ending() {
    if (lockstep_active()) tell_room();
}

// "Skip intro" in a session is an input of its own, which every machine
// applies at the same tick.
bool web_press_skip_intro() {
    Lockstep& s = machine::lockstep;
    if (!s.active) return false;
    if (s.started && s.ask.role != online::Role::Watch) online::peer_press(s.peer, {online::EventKind::SkipIntro, 0});
    return true;
}
