// What the page around the picture tells a player at each moment, learnt
// from what the machine already holds: the screen memory, the steering
// table of the round, the held round and the display mode. Game code never
// sees it; no browser here, so tests run it natively.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

enum class GuideMoment : std::uint8_t {
    Other,
    Intro,       // the 640 x 480 intro, before it hands over
    MainMenu,
    NamePrompt,  // a human cycle's name is asked
    Countdown,   // the cycles wait at their starts
    Round,
    Paused,      // the round is held
    GoOn,        // a round has ended, or its standings show: a key goes on
};

// A key press at a US keyboard's place that gives the game `key` as poll_key
// gives it: what a touch control hands the page's key path.
struct DomPress {
    std::string key, code;  // KeyboardEvent.key and .code
    std::string label;      // shown beside it
};
DomPress dom_press_for(std::string_view game_key);

struct GuideCycle {
    int cycle = 0;            // 1..4
    std::string name;         // as the status panel shows it
    std::uint32_t color = 0;  // 0xRRGGBB of its trail
    int x = -1, y = -1;       // its start at the countdown, -1 elsewhere
    DomPress left, right;     // its turn keys
};

struct Guide {
    GuideMoment moment = GuideMoment::Other;
    int prompt_cycle = 0;            // at a name prompt
    std::vector<GuideCycle> cycles;  // the human cycles, in order
    // Remembered from look to look.
    bool in_round = false;
    bool round_over = false;         // since the round's end, until its standings
    bool between_rounds = false;     // a round's standings came since the match began
    std::array<bool, 5> prompted{};  // cycles asked for a name since then
    std::array<std::string, 5> turn_left{}, turn_right{};  // the last round's steering
    std::uint64_t looked_at = ~std::uint64_t{0};  // the screen's versions at the last look
};

// Looks at the machine as it is now; true when what the page shows changed.
bool update_guide(Guide& guide);
// {"moment":"countdown","prompt":0,"cycles":[{"cycle":1,"name":"Ann",...}]}
std::string guide_json(const Guide& guide);
