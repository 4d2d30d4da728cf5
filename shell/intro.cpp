#include "shell/intro.h"

#include "platform/platform.h"
#include "shell/shell.h"

namespace {

// The tone queue holds on for `ticks` and sounds nothing: a tone above hearing.
void silence(double ticks) { play_tone(30000, ticks); }

int fade_step(int component, int i) {
    return component - static_cast<int>(round_half_even(i * component / 63.0));
}

// 64 steps from the pass colour down to black. Done back to back it would be
// over before the eye sees it, so it is spread over 16 refreshes.
void fade_entry(int index, int red, int green, int blue) {
    for (int i = 0; i <= 63; ++i) {
        set_palette_entry(index, pack_color(fade_step(red, i), fade_step(green, i),
                                            fade_step(blue, i)));
        if (i % 4 == 3) wait_for_refresh();
    }
}

}  // namespace

void fade_intro_picture(int red, int green, int blue, std::string_view caption, int pass) {
    const std::int32_t colour = pack_color(red, green, blue);
    set_palette_entry(15, colour);
    set_palette_entry(0, colour);

    set_text_position(15, 40 - static_cast<int>(caption.size() / 2));
    print_text(caption, LineEnd::Yes);

    // Each pause lets the program run on as it starts, so the last pause of
    // a run would sound under the fade after it and lose the fade's time
    // from the hold or gap it ends. So a run is waited out up to its last
    // pause, and that pause starts once the fade is over.
    fade_entry(0, red, green, blue);
    if (pass == 2) silence(5);  // the last of the black gap before this picture
    if (pass == 1) silence(20);
    for (int n = 0; n < 3; ++n) silence(5);
    wait_for_tones();

    fade_entry(15, red, green, blue);
    silence(5);
    clear_screen();
    for (int n = 0; n < 4; ++n) silence(5);
    wait_for_tones();  // the gap's last pause follows the next fade-in, or the intro's end
}

void run_intro() {
    set_display_mode(DisplayMode::Graphics640);
    play_music("MF");
    clear_screen();
    set_text_color(15);
    set_palette_entry(15, 0);
    set_palette_entry(0, 0);

    for (int pass = 1; pass <= 2; ++pass) {
        const int red = pass == 1 ? 63 : 0;
        const int blue = pass == 1 ? 0 : 63;
        // The flash: background and the still hidden picture share one colour.
        set_palette_entry(15, pack_color(red, 0, blue));
        set_palette_entry(0, pack_color(red, 0, blue));
        if (pass == 1) {
            draw_emblem();
            fade_intro_picture(red, 0, blue, "  Quillmark Software Presents", pass);
        } else {
            draw_title_picture();
            fade_intro_picture(red, 0, blue, "", pass);
        }
    }

    silence(5);  // the last pause sounds on into the main menu
    play_music("MB");
    set_display_mode(DisplayMode::Graphics320);
}
