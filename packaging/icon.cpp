#include "packaging/icon.h"

#include <algorithm>
#include <initializer_list>

#include "platform/platform.h"
#include "state/state.h"

namespace {

// Everything that matters stands on a grid of 16 x 16 cells, so every icon
// size that divides into cells (16, 32, 48 ...) stays as crisp as the game.
constexpr int kCell = kIconSide / 16;

void cells(int c1, int r1, int c2, int r2, int color) {
    fill_box(c1 * kCell, r1 * kCell, (c2 + 1) * kCell - 1, (r2 + 1) * kCell - 1, color);
}

struct Leg {
    int column, row;  // where the trail turns (or starts, or ends)
};

// A trail through its turning points, one cell wide, the head in the marker
// colour as it is drawn in play.
void trail(std::initializer_list<Leg> legs, int slot) {
    const Leg* from = legs.begin();
    for (const Leg* to = from + 1; to != legs.end(); from = to++)
        cells(std::min(from->column, to->column), std::min(from->row, to->row),
              std::max(from->column, to->column), std::max(from->row, to->row), slot);
    const Leg& head = *(legs.end() - 1);
    cells(head.column, head.row, head.column, head.row, MarkerSlot);
}

}  // namespace

void draw_icon() {
    fill_box(0, 0, kIconSide - 1, kIconSide - 1, 0);
    // The grid is faint detail: it fades away in the small sizes.
    for (int v = 2 * kCell; v < kIconSide; v += 2 * kCell) {
        fill_box(v - 1, 0, v, kIconSide - 1, GridSlot);
        fill_box(0, v - 1, kIconSide - 1, v, GridSlot);
    }
    for (int k = 0; k < kCell; ++k) draw_box(k, k, kIconSide - 1 - k, kIconSide - 1 - k, BorderSlot);
    cells(2, 5, 3, 6, ObstacleSlot);
    // Cycle 2 turns towards cycle 1's trail, a cell short of the crash.
    trail({{1, 12}, {6, 12}, {6, 3}, {12, 3}}, TrailSlot1);
    trail({{14, 14}, {14, 13}, {10, 13}, {10, 7}, {8, 7}}, TrailSlot2);
}
