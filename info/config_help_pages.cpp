/*
 * Holds the setup help as four pages of ready-broken lines and shows them in order, with
 * page_prompt after each. Nothing here wraps text: one array entry is one screen row, so a longer
 * page reaches further down the screen.
 */
#include "info/info.h"
#include "platform/platform.h"

namespace {

// An empty string is a blank row; it still moves the next line down and one colour step on.
constexpr std::string_view kPageOne[] = {
    "The \"Change Setup\" menu holds all the",
    "settings of a match. Move along it with",
    "the Up and Down arrows.",
    "",
    "Enter on a cycle switches it between",
    "OFF, HUMAN and CPU. At least two cycles",
    "always stay in the race.",
    "",
    "Speed Delay sets the pace of the game:",
    "the smaller the number, the faster the",
    "cycles go. Left and Right change it by",
    "10, Enter raises it by 1.",
    "",
    "Rounds is the length of a match. Left",
    "and Right change it by 1, Enter by 10.",
};

// Describes rules that live in move_cycle: the wrap at the edges, the self-hit switch and heads
// that hold each other back. A change there must be told here. This is the longest page, 18
// entries, so it ends at row 19 in colour 63.
constexpr std::string_view kPageTwo[] = {
    "Below them are five switches, each",
    "flipped between On and Off by Enter.",
    "",
    "Sound: the beeps and rumbles of play.",
    "",
    "Walls: when on, a wall runs along the",
    "border and riding into it is a crash.",
    "When off, a cycle leaving one edge of",
    "the field comes back at the other.",
    "",
    "SelfHit: when on, your own trail is as",
    "deadly as anyone else's. When off, you",
    "may cross it freely.",
    "",
    "Cycle Location: a dot marks the head of",
    "each trail. Two heads that meet block",
    "each other until one turns. When off,",
    "riding into another head is a crash.",
};

constexpr std::string_view kPageThree[] = {
    "Grid: draws a grid on the field. It",
    "only changes the look of the game.",
    "",
    "\"Configure Colors\" lets you paint the",
    "trails of the four cycles, the grid,",
    "the border, the obstacles and the",
    "location dot. Pick a thing with the",
    "arrows; its colour is shown at the top",
    "and in the small field on the right.",
    "",
    "Capital R, G and B raise its red,",
    "green and blue, small r, g and b",
    "lower them. Each goes from 0 to 63.",
    "",
    "You see every change at once. Choose",
    "\"Quit to Config Menu\" when done.",
};

// The number of fields is written out in words and does not follow kFieldCount. The random choice
// described here is made by pick_field.
constexpr std::string_view kPageFour[] = {
    "\"Specify Race Track\" lists the twelve",
    "playing fields. Enter selects a field",
    "or takes it off the list; a star marks",
    "the selected ones. Each round is",
    "played on a field picked at random",
    "from the selected ones.",
    "",
    "Your settings are loaded every time",
    "the game starts. \"Save Config\" keeps",
    "the current ones for next time, and",
    "\"Load Config\" brings back the ones",
    "you saved last.",
    "",
    "\"Quit Main Menu\" takes you back to the",
    "main menu.",
    "",
    "Have fun, and may your trail be long!",
};

}  // namespace

// The spans only point at the arrays above, which live as long as the program. The bound is fixed
// at 4: a further page needs it raised, and a page taken out without lowering it would leave an
// empty span, shown as a blank page with a prompt.
const std::span<const std::string_view> kConfigHelpText[4] = {kPageOne, kPageTwo, kPageThree,
                                                              kPageFour};

// Line k of a page stands at row k + 2 in colour 80 - k.
void show_config_help_pages() {
    for (std::span<const std::string_view> page : kConfigHelpText) {
        clear_screen();
        int k = 0;
        for (std::string_view text : page) {
            print_page_line(k + 2, 80 - k, text);
            ++k;
        }
        page_prompt();
    }
    // Clears the last page, so the caller gets an empty screen.
    clear_screen();
}
