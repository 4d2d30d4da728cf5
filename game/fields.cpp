/*
 * Turns a field number into a call of its pattern routine. draw_field calls it once pick_field has
 * set the number, and sets the view first, because the routines draw in coordinates relative to
 * the playable area.
 */
#include "game/fields.h"

#include "game/fields_patterns.h"
#include "state/state.h"

void draw_field_pattern(int f) {
    switch (f) {
    case SpacedSquares: draw_spaced_squares(); break;
    case FullSquares: draw_full_squares(); break;
    case Inkblots: draw_inkblots(); break;
    case Sand: draw_sand(); break;
    case SlantedLines: draw_slanted_lines(); break;
    case StraightLines: draw_straight_lines(); break;
    case CircleFrags: draw_circle_frags(); break;
    case Squiggles: draw_squiggles(); break;
    case Boxes: draw_boxes(); break;
    case Straw: draw_straw(); break;
    case Spluts: draw_spluts(); break;
    default: break;  // the empty field, and anything a hand-edited file might hold
    }
}
