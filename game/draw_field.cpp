/*
 * Paints the screen of a round from back to front: grid, field pattern, border, status strip, then
 * the cleared centre, gates and walls. The painted colours are also the collision map, since
 * move_cycle reads the pixel it lands on, so what is drawn later decides what kills. Reordering
 * steps can bury the start area or leave holes in the walls.
 */
#include <string>

#include "game/fields.h"
#include "game/match.h"
#include "platform/platform.h"

namespace {

struct PanelBox {
    int x1, x2;  // outline; the black inside is one pixel in
    int column;  // text column of the label
};

// Entry 0 is empty so that the cycle number is the index. The x ranges match the quarters
// crash_cycle paints over.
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
        // Centres the name under the seven letters of "Cycle 1": "Bot" in panel 2 starts at 12 +
        // (7 - 3) / 2 = 14. The cast keeps the subtraction signed.
        set_text_position(23, box.column + (7 - static_cast<int>(name.size())) / 2);
        print_text(name, LineEnd::No);
    }
}

void draw_field() {
    const GameSettings& s = game.settings;
    if (s.grid_on == 1) {
        for (int x = kFieldLeft; x <= kFieldRight; x += 10) draw_line(x, kFieldTop, x, kFieldBottom - 1, GridSlot);
        for (int y = kFieldTop; y <= kFieldBottom; y += 10) draw_line(kFieldLeft, y, kFieldRight, y, GridSlot);
    }

    // Must come before the pattern is drawn, as it sets round_field.
    pick_field();
    set_view(kFieldLeft, kFieldTop, kFieldRight, kFieldBottom, ViewOrigin::Relative);
    draw_field_pattern(game.round_field);
    reset_view();

    draw_box(kFieldLeft - 1, kFieldTop - 1, kFieldRight + 1, kFieldBottom + 1, BorderSlot);

    int v = 80;
    // crash_cycle repaints this same ramp, 80 down to 50, over a dead cycle's panel, so a change
    // here must be made there too.
    for (int y = kFieldBottom + 2; y <= 210; ++y) {
        draw_line(kFieldLeft - 1, y, kFieldRight + 1, y, v);
        if (v > 50) --v;
    }

    draw_status_panel();

    // Covers pattern pixels on the outermost rows and columns with a colour that does not kill,
    // even when the grid is off, so a cycle that wraps does not land on a stray obstacle.
    draw_box(kFieldLeft, kFieldTop, kFieldRight, kFieldBottom, GridSlot);
    // Frees the start area of pattern: a cycle starting at x = 161 and heading east has clear
    // ground up to 180.
    fill_box(132, 52, 180, 100, 0);
    if (s.grid_on == 1) draw_box(131, 51, 181, 101, GridSlot);
    fill_box(152, 72, 160, 80, ObstacleSlot);

    // Gates where the four start directions meet the outline.
    draw_box(152, kFieldTop, 160, kFieldTop + 1, ObstacleSlot);
    draw_box(152, kFieldBottom, 160, kFieldBottom - 1, ObstacleSlot);
    draw_box(kFieldLeft, 72, kFieldLeft + 1, 80, ObstacleSlot);
    draw_box(kFieldRight, 72, kFieldRight - 1, 80, ObstacleSlot);

    // Last, so the outline is unbroken: with walls on, a cycle crashes on the edge pixel before it
    // can leave the field and wrap.
    if (s.walls_on == 1) draw_box(kFieldLeft, kFieldTop, kFieldRight, kFieldBottom, ObstacleSlot);
}
