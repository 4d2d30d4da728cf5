#include <string>

#include "game/fields.h"
#include "game/match.h"
#include "platform/platform.h"

namespace {

struct PanelBox {
    int x1, x2;  // outline; the black inside is one pixel in
    int column;  // text column of the label
};

constexpr PanelBox kPanelBoxes[5] = {
    {},
    {2, 76, 2},
    {79, 154, 12},
    {157, 233, 22},
    {236, 310, 32},
};

}  // namespace

void draw_status_panel() {
    for (int k = 1; k <= 4; ++k) {
        if (game.settings.cycle_mode[k] == Off) continue;
        const PanelBox& box = kPanelBoxes[k];
        draw_box(box.x1, 157, box.x2, 195, k);
        fill_box(box.x1 + 1, 158, box.x2 - 1, 194, 0);
        set_text_color(k);
        set_text_position(21, box.column);
        print_text("Cycle " + std::to_string(k), LineEnd::No);
        const std::string& name = game.cycle_name[k];
        set_text_position(23, box.column + (7 - static_cast<int>(name.size())) / 2);
        print_text(name, LineEnd::No);
    }
}

void draw_field() {
    const GameSettings& s = game.settings;
    if (s.grid_on == 1) {
        for (int x = 1; x <= 311; x += 10) draw_line(x, 1, x, 150, GridSlot);
        for (int y = 1; y <= 151; y += 10) draw_line(1, y, 311, y, GridSlot);
    }

    pick_field();
    set_view(1, 1, 311, 151, ViewOrigin::Relative);
    draw_field_pattern(game.round_field);
    reset_view();

    draw_box(0, 0, 312, 152, BorderSlot);

    int v = 80;
    for (int y = 153; y <= 210; ++y) {
        draw_line(0, y, 312, y, v);
        if (v > 50) --v;
    }

    draw_status_panel();

    draw_box(1, 1, 311, 151, GridSlot);
    fill_box(132, 52, 180, 100, 0);
    if (s.grid_on == 1) draw_box(131, 51, 181, 101, GridSlot);
    fill_box(152, 72, 160, 80, ObstacleSlot);

    // Gates where the four start directions meet the outline.
    draw_box(152, 1, 160, 2, ObstacleSlot);
    draw_box(152, 151, 160, 150, ObstacleSlot);
    draw_box(1, 72, 2, 80, ObstacleSlot);
    draw_box(311, 72, 310, 80, ObstacleSlot);

    if (s.walls_on == 1) draw_box(1, 1, 311, 151, ObstacleSlot);
}
