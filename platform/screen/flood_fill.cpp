/*
 * Paints the area around a point up to an edge colour, which is the paint itself when no border is
 * given. Each seed taken from the stack grows into a run along its row, which is painted and
 * marked done; the rows above and below then get a seed for each open stretch. The view bounds it
 * all.
 */
#include <vector>

#include "platform/screen/raster.h"

// Scanline fill with an explicit stack of seeds. A separate "done" mask is
// needed because the paint may differ from the border, so painted pixels
// alone cannot tell where the fill has already been.
void flood_fill(double x, double y, int paint, std::optional<int> border) {
    if (!screen_has_pixels()) return;
    ScreenModel& s = machine::screen;
    const Point seed = to_screen(x, y);
    if (!in_view(seed.x, seed.y)) return;
    const std::uint8_t fill = color_index(paint);
    const std::uint8_t edge = color_index(border.value_or(paint));

    const int left = s.view_x1, right = s.view_x2, top = s.view_y1, bottom = s.view_y2;
    const int view_w = right - left + 1;
    auto at = [&](int px, int py) -> std::uint8_t& {
        return s.pixels[static_cast<std::size_t>(py) * s.width + static_cast<std::size_t>(px)];
    };
    // One byte per pixel of the view, counted from its top left corner: in a view 10 wide, the
    // third pixel of the second row is at 1 * 10 + 2 = 12.
    std::vector<std::uint8_t> done(static_cast<std::size_t>(view_w) * static_cast<std::size_t>(bottom - top + 1));
    auto is_done = [&](int px, int py) {
        return done[static_cast<std::size_t>(py - top) * view_w + static_cast<std::size_t>(px - left)];
    };
    auto open = [&](int px, int py) { return at(px, py) != edge && !is_done(px, py); };

    struct Seed {
        int x, y;
    };
    std::vector<Seed> stack{{static_cast<int>(seed.x), static_cast<int>(seed.y)}};
    bool changed = false;
    while (!stack.empty()) {
        const Seed p = stack.back();
        stack.pop_back();
        // A stretch can be seeded more than once before it is painted; late seeds are dropped
        // here, as is a first seed on the edge colour.
        if (!open(p.x, p.y)) continue;
        int l = p.x, r = p.x;
        while (l > left && open(l - 1, p.y)) --l;
        while (r < right && open(r + 1, p.y)) ++r;
        for (int px = l; px <= r; ++px) {
            at(px, p.y) = fill;
            done[static_cast<std::size_t>(p.y - top) * view_w + static_cast<std::size_t>(px - left)] = 1;
        }
        changed = true;
        for (int ny : {p.y - 1, p.y + 1}) {
            if (ny < top || ny > bottom) continue;
            bool in_run = false;
            for (int px = l; px <= r; ++px) {
                const bool o = open(px, ny);
                // Only the start of a stretch is pushed: with 3, 4 and 7 open, seeds go to 3 and
                // 7, and 4 is reached when 3 grows.
                if (o && !in_run) stack.push_back({px, ny});
                in_run = o;
            }
        }
    }
    if (changed) mark_pixels_changed();
}
