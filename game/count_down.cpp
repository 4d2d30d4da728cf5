/*
 * Shows 3, 2, 1 and 0 in turn, four copies of each, and takes its timing from tones played in the
 * foreground. With sound off, pauses stand in for the notes, and background play is set again at
 * the end.
 */
#include "game/match.h"

#include "platform/platform.h"

namespace {

// Four copies round the centre block, inside the clearing.
void print_at_corners(const char* digit) {
    constexpr int kPlaces[4][2] = {{12, 18}, {12, 22}, {8, 18}, {8, 22}};
    for (const auto& place : kPlaces) {
        set_text_position(place[0], place[1]);
        print_text(digit, LineEnd::No);
    }
}

}  // namespace

void count_down() {
    const bool sound = game.settings.sound_on == 1;
    play_music("MF");
    set_text_color(BorderSlot);
    for (const char* digit : {"3", "2", "1"}) {
        print_at_corners(digit);
        if (sound) play_music("<<A4>>");
        else silence(10);
        silence(8);
        // A foreground tone returns as it starts, so these short ones keep the digit up until the
        // long pause before them has run out.
        silence(0.1);
        silence(0.1);
    }
    print_at_corners("0");
    if (sound) play_music("<A2>");
    else silence(14);
    silence(0.1);
    silence(0.1);
    silence(0.1);
    play_music("MB");
    // A space printed over each zero wipes it.
    print_at_corners(" ");
}

void silence(double ticks) { play_tone(30000, ticks); }
