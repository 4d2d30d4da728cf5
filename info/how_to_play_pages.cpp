/*
 * Holds the wording of three help pages and draws them one after another, each with its own colour
 * fade. The tables carry only text: an entry's place in its array decides its row, and the row
 * decides its colour, so adding or removing a line shifts everything below it. Each page waits at
 * the prompt on row 23, so its text has to end above that row.
 */
#include <algorithm>

#include "info/info.h"
#include "platform/platform.h"

namespace {

// Rows 2..21, each one step down the yellow-to-red ramp.
constexpr std::string_view kPageOne[] = {
    "Welcome to Strandor, the race of light",
    "cycles for two to four players.",
    "",
    "Your cycle never stops and never slows",
    "down. All you can do is turn it left or",
    "right, and wherever it goes it leaves a",
    "glowing trail of plasma behind it.",
    "",
    "Ride into an obstacle or into another",
    "cycle's trail and your cycle explodes.",
    "Your own trail is only deadly when the",
    "SelfHit switch is on in the setup.",
    "",
    "Each of the four cycles can be switched",
    "off, ridden by a human or driven by the",
    "computer. The computer players are not",
    "very bright, so do not expect much of a",
    "fight from them: Strandor is made for",
    "friends who share one keyboard. Grab a",
    "friend or three and take the lead!",
};

// Three paragraphs, rows 1..8, 9..16 and 17..21, each fading from 45.
constexpr std::string_view kPageTwo[] = {
    "A match is played over a number of",
    "rounds, which you set in the setup.",
    "Whenever a cycle explodes, every cycle",
    "still in the race scores one point, so",
    "staying alive is what counts. After",
    "each round you see the standings, and",
    "after the last one the final scores.",
    "",

    "When a cycle is destroyed, its trail",
    "fades away and can no longer hurt",
    "anyone, so the field opens up again.",
    "But watch out: an explosion sometimes",
    "leaves debris behind, and that debris",
    "is just as deadly as any obstacle on",
    "the field.",
    "",

    "The status line at the bottom of the",
    "screen shows each cycle's name in its",
    "own colour. Human players type their",
    "names when a match starts; computer",
    "players get a name picked at random.",
};
// These rows must match where the paragraphs of kPageTwo begin, blank separator lines counted; a
// changed paragraph length means changing them too.
constexpr int kParagraphStarts[] = {1, 9, 17};

// Rows 2..12, fading from 45 and resting on 36.
constexpr std::string_view kPageThree[] = {
    "Had enough of a round?",
    "",
    "Press Esc while the cycles are moving",
    "and every cycle blows up at once. No",
    "one scores, and the match goes on with",
    "the next round.",
    "",
    "Had enough of the whole match? Press",
    "Esc instead of another key when the",
    "standings are shown, and you are taken",
    "straight back to the main menu.",
};

}  // namespace

// The spans only point at the arrays above and own nothing, and their order is the order in which
// the pages are shown.
const std::span<const std::string_view> kHowToPlayText[3] = {kPageOne, kPageTwo, kPageThree};

void show_how_to_play_pages() {
    clear_screen();
    int row = 2;
    for (std::string_view text : kPageOne) {
        // Row 2 gets colour 80 and row 21, the last, gets 61.
        print_page_line(row, 82 - row, text);
        ++row;
    }
    page_prompt();
    clear_screen();

    row = 1;
    int color = 45;
    for (std::string_view text : kPageTwo) {
        // Blank lines use up a colour step as well, so row 8 is at 38 when row 9 jumps back to 45;
        // the shorter last paragraph ends at 41 on row 21.
        if (std::ranges::find(kParagraphStarts, row) != std::end(kParagraphStarts)) color = 45;
        print_page_line(row, color, text);
        ++row;
        --color;
    }
    page_prompt();
    clear_screen();

    row = 2;
    for (std::string_view text : kPageThree) {
        // Row 11 reaches 36 by itself; row 12 would give 35 and is held at 36.
        print_page_line(row, std::max(45 - (row - 2), 36), text);
        ++row;
    }
    page_prompt();
}
