// A graphics screen and a plain match set-up: two human cycles, sound,
// walls and grid off, self-hit and markers on, only the empty field.
#pragma once

#include <vector>

#include "game/match.h"
#include "platform/platform.h"
#include "support/fixture.h"

class MatchTest : public HeadlessTest {
protected:
    void SetUp() override {
        HeadlessTest::SetUp();

        set_display_mode(DisplayMode::Graphics320);
        GameSettings& s = game.settings;
        s.cycle_mode[1] = Human;
        s.cycle_mode[2] = Human;
        s.speed_delay = 1;
        s.round_count = 1;
        s.self_hit_on = 1;
        s.marker_on = 1;
        s.track_enabled[EmptyField] = 1;
        for (int k = 1; k <= 8; ++k) {
            s.slot_red[k] = static_cast<i16>(7 * k);
            s.slot_green[k] = static_cast<i16>(63 - 6 * k);
            s.slot_blue[k] = static_cast<i16>(20 + k);
        }
        setup_mark_ = headless::palette_log().size();
    }

    // Writes to one palette entry since the set-up above (the mode switch writes some).
    std::vector<headless::PaletteWrite> palette_writes(int index) const {
        return writes_since(setup_mark_, index);
    }

    static std::vector<headless::PaletteWrite> writes_since(std::size_t from, int index) {
        std::vector<headless::PaletteWrite> found;
        const auto& log = headless::palette_log();
        for (std::size_t i = from; i < log.size(); ++i)
            if (log[i].index == index) found.push_back(log[i]);
        return found;
    }

    // The random draws of one round start: the layout, then the field
    // choice (0 picks the only enabled field).
    static std::vector<double> round_start_draws(double layout) { return {layout, 0.0}; }

    // Puts cycle c in play at (x, y) heading (dx, dy), its head drawn.
    static void place(int c, int x, int y, int dx, int dy, i16 state = Human) {
        game.cycle_state[c] = state;
        game.cycle_crashed[c] = 0;
        game.cycle_x[c] = static_cast<i16>(x);
        game.cycle_y[c] = static_cast<i16>(y);
        game.cycle_dx[c] = static_cast<i16>(dx);
        game.cycle_dy[c] = static_cast<i16>(dy);
        ++game.alive_count;
    }

private:
    std::size_t setup_mark_ = 0;
};

inline int count_tones(double frequency) {
    int n = 0;
    for (const auto& t : headless::tone_log())
        if (t.frequency == frequency) ++n;
    return n;
}
