// The page's guide through a whole match on the twin: each moment it names,
// in order, and what it says of the human cycles then.
#include <functional>
#include <string>
#include <vector>

#include "platform/machine/backend.h"
#include "platform/web/dom/play_guide.h"
#include "platform/machine/game_time.h"
#include "platform/input/input.h"
#include "platform/machine/test_seam.h"
#include "support/scripted_session.h"
#include "temp_folder.h"

namespace {

struct Seen {
    GameTime at;
    std::string json;
};

Guide guide;
std::vector<Seen> seen;
std::function<void()> at_each_look;

void advance_and_look(GameTime target, WaitKind kind) {
    headless_backend.advance(target, kind);
    if (update_guide(guide)) seen.push_back({machine::clock.now, guide_json(guide)});
    if (at_each_look) at_each_look();
}

std::string moment_of(const std::string& json) { return json.substr(11, json.find('"', 11) - 11); }

using PlayGuide = TempFolderTest;

TEST_F(PlayGuide, NamesEachMomentOfAMatchAndFindsTheHumanCycles) {
    scripted::Settings settings;
    settings.modes[0] = 1, settings.modes[1] = 1, settings.modes[2] = 2, settings.modes[3] = 0;
    settings.rounds = 2;
    write_file(settings.file());
    guide = Guide{};
    seen.clear();
    static Backend looking = headless_backend;
    looking.advance = advance_and_look;
    use_backend(looking);
    // The player starts a match and names cycle 1, leaves cycle 2 unnamed,
    // holds the first round for half a second and goes on half a second into each wait.
    GameTime waiting_since = -1, round_since = -1;
    bool started = false, held_once = false;
    std::array<bool, 3> named{};
    at_each_look = [&] {
        const GameTime now = machine::clock.now;
        const bool waits = guide.moment == GuideMoment::GoOn || (guide.moment == GuideMoment::MainMenu && !started);
        if (!waits) waiting_since = -1;
        else if (waiting_since < 0) waiting_since = now;
        else if (now - waiting_since > kUnitsPerSecond / 2) {
            headless::push_key("\r");
            waiting_since = -1;
            started = true;
        }
        if (guide.moment == GuideMoment::NamePrompt && !named[static_cast<std::size_t>(guide.prompt_cycle)]) {
            named[static_cast<std::size_t>(guide.prompt_cycle)] = true;
            if (guide.prompt_cycle == 1) headless::push_text("Ann");
            headless::push_key("\r");
        }
        if (guide.moment == GuideMoment::Round && round_since < 0) round_since = now;
        if (round_since >= 0 && now - round_since >= kUnitsPerSecond / 2 && !held_once) held_once = true, hold_round();
        if (guide.moment == GuideMoment::Paused && now - round_since > kUnitsPerSecond) held_takes_press(true);
    };
    machine::test_seam.fixed_clock = 43200;
    scripted::run_session({}, 120 * kUnitsPerSecond);
    at_each_look = nullptr;

    std::string moments;
    for (const Seen& s : seen) moments += moment_of(s.json) + " ";
    EXPECT_EQ(moments,
              "intro other main-menu name-prompt name-prompt countdown round paused round go-on "
              "countdown round go-on main-menu ");
    const auto last = [&](const std::string& moment) {
        for (auto s = seen.rbegin(); s != seen.rend(); ++s)
            if (moment_of(s->json) == moment) return s->json;
        return std::string();
    };
    EXPECT_NE(last("name-prompt").find("\"prompt\":2"), std::string::npos) << last("name-prompt");
    // Slot colours 1 and 2 of the settings, the panel's names, the turn keys by place.
    const std::string one = R"({"cycle":1,"name":"Ann","color":"#ff5151",)";
    const std::string two = R"({"cycle":2,"name":"JohnDoe","color":"#51ff51",)";
    const std::string keys_one = R"("left":{"key":"q","code":"KeyQ","label":"Q"},"right":{"key":"w","code":"KeyW","label":"W"}})";
    const std::string keys_two = R"("left":{"key":"b","code":"KeyB","label":"B"},"right":{"key":"n","code":"KeyN","label":"N"}})";
    // The first countdown comes before any steering table: its keys are the page's to say.
    for (const std::string moment : {"countdown", "round"}) {
        const std::string json = last(moment);
        EXPECT_NE(json.find(one), std::string::npos) << json;
        EXPECT_NE(json.find(two), std::string::npos) << json;
        EXPECT_NE(json.find(keys_one), std::string::npos) << json;
        EXPECT_NE(json.find(keys_two), std::string::npos) << json;
        EXPECT_EQ(json.find("\"cycle\":3"), std::string::npos) << "the computer's cycle is not a player's: " << json;
    }
    // At the countdown each human cycle is the one pixel of its colour at a start spot.
    int found = 0;
    for (const Seen& s : seen) {
        if (moment_of(s.json) != "countdown") continue;
        for (const char* spot : {R"("x":161,"y":76)", R"("x":151,"y":76)", R"("x":156,"y":80)", R"("x":156,"y":72)"})
            for (std::size_t at = s.json.find(spot); at != std::string::npos; at = s.json.find(spot, at + 1)) ++found;
    }
    EXPECT_EQ(found, 4) << "two cycles at each of the two countdowns";
}

// An online session's pause holds a round without the Pause key's own
// hold: the page shows how to go on all the same.
TEST(PlayGuideOnline, ASessionsPauseIsThePausedMoment) {
    Guide g;
    machine::input.in_round = true;
    machine::input.session_held = true;
    update_guide(g);
    EXPECT_EQ(g.moment, GuideMoment::Paused);
    machine::input.session_held = false;
    EXPECT_TRUE(update_guide(g));
    EXPECT_EQ(g.moment, GuideMoment::Round);
    machine::input.in_round = false;
}

}  // namespace
