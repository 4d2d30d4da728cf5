/*
 * Works out which moment the game is at, and which cycles and keys belong to it, and writes that
 * as JSON. During a round update_guide relies on the input's flags and steering table; outside one
 * it lets look_outside_round recognise texts at fixed places on the screen. The Guide passed in is
 * also the memory between calls: who was prompted for a name, the last round's steering and
 * whether a round has just ended, none of which a single screen tells. guide_json only formats
 * that Guide.
 */
#include "platform/web/dom/play_guide.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <tuple>
#include <utility>

#include "platform/screen/screen_text.h"
#include "platform/screen/screen.h"
#include "platform/input/input.h"

namespace {

constexpr std::array<std::pair<char, std::string_view>, 11> kPunctuationPlaces = {{
    {'-', "Minus"}, {'=', "Equal"}, {'[', "BracketLeft"}, {']', "BracketRight"}, {'\\', "Backslash"},
    {';', "Semicolon"}, {'\'', "Quote"}, {'`', "Backquote"}, {',', "Comma"}, {'.', "Period"}, {'/', "Slash"},
}};

// The letters are the scan codes that follow the zero character in an extended key: 'H' is 72, the
// Up arrow.
constexpr std::array<std::pair<char, std::array<std::string_view, 2>>, 4> kArrows = {{
    {'H', {"ArrowUp", "\u2191"}}, {'P', {"ArrowDown", "\u2193"}},
    {'K', {"ArrowLeft", "\u2190"}}, {'M', {"ArrowRight", "\u2192"}},
}};

// The playing field, where a cycle starts as one pixel of its trail colour.
constexpr int kFieldRight = 311, kFieldBottom = 151;

std::uint32_t rgb_of(int index) { return rgb6_to_rgb8(machine::screen.palette[static_cast<std::size_t>(index)]); }

// The name under "Cycle k" in the status panel, in the cycle's colour.
std::string panel_name(const ScreenModel& s, int k) {
    const std::string label = "Cycle " + std::to_string(k);
    // Columns count from 1, and the bound keeps the whole label on the row: with 40 columns the
    // seven characters of "Cycle 1" can start at column 34 at the latest.
    for (int column = 1; column + static_cast<int>(label.size()) - 1 <= s.text_columns; ++column) {
        if (!screen_shows(s, 21, column, label, k)) continue;
        std::string name;
        // The name is looked for from one column left of the label to eight right of its start, so
        // a label at column 5 reads columns 4 to 13. Cells in another colour count as blanks,
        // which keeps a neighbour's text out; blanks inside the name survive the trimming.
        for (int c = std::max(1, column - 1); c <= std::min(s.text_columns, column + 8); ++c) {
            const TextCell cell = read_text_cell(s, 23, c);
            name += cell.color == k ? cell.character : ' ';
        }
        const auto first = name.find_first_not_of(' ');
        return first == std::string::npos ? "" : name.substr(first, name.find_last_not_of(' ') - first + 1);
    }
    return "";
}

// The position stays -1, -1, meaning unknown, until the countdown fills it in.
GuideCycle cycle_of(const ScreenModel& s, int k, const std::string& left, const std::string& right) {
    return {k, panel_name(s, k), rgb_of(k), -1, -1, dom_press_for(left), dom_press_for(right)};
}

// The four copies of the countdown's digit round the centre block.
bool counting_down(const ScreenModel& s) {
    // Row and column of each copy. All four must show the same digit from 0 to 3 in the same
    // colour, so a single digit at one of these places is not taken for a countdown.
    constexpr int kPlaces[4][2] = {{12, 18}, {12, 22}, {8, 18}, {8, 22}};
    const TextCell first = read_text_cell(s, kPlaces[0][0], kPlaces[0][1]);
    if (first.character < '0' || first.character > '3') return false;
    for (const auto& place : kPlaces) {
        const TextCell cell = read_text_cell(s, place[0], place[1]);
        if (cell.character != first.character || cell.color != first.color) return false;
    }
    return true;
}

// The one pixel of each trail colour in the field, by cycle.
std::array<std::pair<int, int>, 5> starts(const ScreenModel& s) {
    // Indexed by cycle number, with entry 0 unused.
    std::array<std::pair<int, int>, 5> at{};
    std::array<int, 5> seen{};
    for (int y = 1; y <= std::min(kFieldBottom, s.height - 1); ++y)
        for (int x = 1; x <= std::min(kFieldRight, s.width - 1); ++x) {
            const int p = s.pixels[static_cast<std::size_t>(y) * s.width + static_cast<std::size_t>(x)];
            // Other colours must be skipped before the indexing below, as both arrays end at 4.
            if (p < 1 || p > 4) continue;
            ++seen[p];
            at[p] = {x, y};
        }
    // A colour seen more than once, or not at all, gives no clear starting point, so its position
    // is reported as unknown.
    for (int k = 1; k <= 4; ++k)
        if (seen[k] != 1) at[k] = {-1, -1};
    return at;
}

// Digit k of "Cycle k, what is your name?", 0 when no prompt shows.
int prompted_cycle(const ScreenModel& s) {
    if (!screen_shows(s, 4, 7, "Cycle ")) return 0;
    // "Cycle " fills columns 7 to 12, which puts the digit at 13 and the rest of the question at
    // 14.
    const char digit = read_text_cell(s, 4, 13).character;
    if (digit < '1' || digit > '4' || !screen_shows(s, 4, 14, ", what is your name?")) return 0;
    return digit - '0';
}

void look_outside_round(Guide& g) {
    const ScreenModel& s = machine::screen;
    // Cleared first, so that every moment except the countdown leaves the list empty.
    g.cycles.clear();
    g.prompt_cycle = 0;
    if (s.mode == DisplayMode::Graphics640) {
        g.moment = GuideMoment::Intro;
        return;
    }
    g.moment = GuideMoment::Other;
    if (s.mode != DisplayMode::Graphics320) return;
    if (screen_shows(s, 18, 7, "Start Game") && screen_shows(s, 21, 7, "Quit to DOS")) {
        g.moment = GuideMoment::MainMenu;
        g.round_over = g.between_rounds = false;
        // Back at the menu the game is over, and its prompts must not mark anyone as human in the
        // next one.
        g.prompted = {};
    } else if (const int k = prompted_cycle(s)) {
        g.moment = GuideMoment::NamePrompt;
        g.prompt_cycle = k;
        // The first prompt after a round's standings begins a new set of players. The flag is
        // dropped right after, so the prompts that follow add to the set: prompts for cycles 1 and
        // 3 leave both marked.
        if (g.between_rounds) g.prompted = {};
        g.between_rounds = false;
        g.prompted[static_cast<std::size_t>(k)] = true;
    } else if (counting_down(s)) {
        g.moment = GuideMoment::Countdown;
        g.round_over = false;
        const auto at = starts(s);
        // From the second round on the last round's steering says who is human.
        for (int k = 1; k <= 4; ++k) {
            const auto i = static_cast<std::size_t>(k);
            const bool human = g.between_rounds ? !g.turn_left[i].empty() : g.prompted[i];
            if (!human) continue;
            GuideCycle c = cycle_of(s, k, g.turn_left[i], g.turn_right[i]);
            std::tie(c.x, c.y) = at[i];
            g.cycles.push_back(std::move(c));
        }
    } else if (screen_shows(s, 3, 12, "Winner's Standings")) {
        g.moment = GuideMoment::GoOn;
        g.round_over = false;
        g.between_rounds = true;
    } else if (screen_shows(s, 2, 14, "Final Standings")) {
        g.moment = GuideMoment::GoOn;
        g.round_over = g.between_rounds = false;
        g.prompted = {};
    } else if (g.round_over) {
        g.moment = GuideMoment::GoOn;
    }
}

}  // namespace

DomPress dom_press_for(std::string_view game_key) {
    if (game_key.size() == 2 && game_key[0] == '\0')
        for (const auto& [scan, names] : kArrows)
            if (game_key[1] == scan) return {std::string(names[0]), std::string(names[0]), std::string(names[1])};
    if (game_key.size() != 1) return {};
    const char c = game_key[0];
    // The character functions are undefined for negative values, which a plain char may hold.
    const auto u = static_cast<unsigned char>(c);
    // Either case of a letter gives the same press: 'Q' and 'q' both become key "q", code "KeyQ"
    // and label "Q".
    if (std::isalpha(u))
        return {std::string(1, static_cast<char>(std::tolower(u))), std::string("Key") + static_cast<char>(std::toupper(u)),
                std::string(1, static_cast<char>(std::toupper(u)))};
    if (std::isdigit(u)) return {std::string(1, c), std::string("Digit") + c, std::string(1, c)};
    for (const auto& [place, code] : kPunctuationPlaces)
        if (c == place) return {std::string(1, c), std::string(code), std::string(1, c)};
    // A character outside the tables, such as '+', keeps its key and label but names no place.
    return {std::string(1, c), "", std::string(1, c)};
}

bool update_guide(Guide& g) {
    const Input& in = machine::input;
    const ScreenModel& s = machine::screen;
    // Kept from before the update, for the comparison that decides the return value.
    const GuideMoment moment = g.moment;
    const int prompt = g.prompt_cycle;
    const std::size_t count = g.cycles.size();
    bool cycles_changed = false;

    // True only on the first call within a round, so the steering is copied once. The copy in g
    // outlasts the round and serves the next countdown.
    if (in.in_round && !g.in_round) {
        // The round begins: its steering table says who is human.
        g.cycles.clear();
        for (int k = 1; k <= 4; ++k) {
            const auto i = static_cast<std::size_t>(k);
            g.turn_left[i] = in.turn_left[i];
            g.turn_right[i] = in.turn_right[i];
            if (!in.turn_left[i].empty()) g.cycles.push_back(cycle_of(s, k, in.turn_left[i], in.turn_right[i]));
        }
        cycles_changed = true;
    }
    // Must come before g.in_round is overwritten, as the end of a round shows only in the
    // difference between the two flags.
    if (!in.in_round && g.in_round) g.round_over = true;
    g.in_round = in.in_round;

    if (in.in_round) {
        g.moment = in.held || in.session_held ? GuideMoment::Paused : GuideMoment::Round;
        g.prompt_cycle = 0;
    } else {
        // Outside a round only a changed screen can change the moment.
        const std::uint64_t versions = s.pixel_version * 31 + s.mode_version * 7 + (g.round_over ? 1 : 0);
        if (versions != g.looked_at || moment == GuideMoment::Round || moment == GuideMoment::Paused) {
            g.looked_at = versions;
            const std::vector<GuideCycle> before = g.cycles;
            look_outside_round(g);
            // The sizes are compared first because std::equal reads as many elements from before
            // as g.cycles has.
            cycles_changed = g.cycles.size() != before.size() ||
                             !std::equal(g.cycles.begin(), g.cycles.end(), before.begin(), [](const auto& a, const auto& b) {
                                 return a.cycle == b.cycle && a.name == b.name && a.color == b.color && a.x == b.x &&
                                        a.y == b.y;
                             });
        }
    }
    return cycles_changed || g.moment != moment || g.prompt_cycle != prompt || g.cycles.size() != count;
}

namespace {

const char* moment_name(GuideMoment m) {
    switch (m) {
    case GuideMoment::Other: return "other";
    case GuideMoment::Intro: return "intro";
    case GuideMoment::MainMenu: return "main-menu";
    case GuideMoment::NamePrompt: return "name-prompt";
    case GuideMoment::Countdown: return "countdown";
    case GuideMoment::Round: return "round";
    case GuideMoment::Paused: return "paused";
    case GuideMoment::GoOn: return "go-on";
    }
    return "other";
}

// Names and keys are printable ASCII, arrows UTF-8: only quotes, backslashes
// and control bytes need escaping.
std::string quoted(std::string_view text) {
    std::string out = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        // Without the cast, the bytes of a UTF-8 arrow would be negative where char is signed and
        // would be escaped as control bytes.
        if (static_cast<unsigned char>(c) < 32) {
            static const char digits[] = "0123456789abcdef";
            out += "\\u00";
            out += digits[(c >> 4) & 15];
            out += digits[c & 15];
            continue;
        }
        out += c;
    }
    return out + "\"";
}

std::string press_json(const DomPress& p) {
    return "{\"key\":" + quoted(p.key) + ",\"code\":" + quoted(p.code) + ",\"label\":" + quoted(p.label) + "}";
}

}  // namespace

std::string guide_json(const Guide& g) {
    std::string out = "{\"moment\":\"" + std::string(moment_name(g.moment)) + "\",\"prompt\":" +
                      std::to_string(g.prompt_cycle) + ",\"cycles\":[";
    for (std::size_t i = 0; i < g.cycles.size(); ++i) {
        const GuideCycle& c = g.cycles[i];
        // Room for '#', six hex digits and the closing zero; the mask below keeps the number to
        // six digits.
        char color[8];
        std::snprintf(color, sizeof color, "#%06x", static_cast<unsigned>(c.color & 0xFFFFFFu));
        if (i) out += ',';
        out += "{\"cycle\":" + std::to_string(c.cycle) + ",\"name\":" + quoted(c.name) + ",\"color\":\"" + color +
               "\",\"x\":" + std::to_string(c.x) + ",\"y\":" + std::to_string(c.y) + ",\"left\":" + press_json(c.left) +
               ",\"right\":" + press_json(c.right) + "}";
    }
    return out + "]}";
}
