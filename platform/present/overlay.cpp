/*
 * Keeps the one overlay state and draws it over a scaled picture. show_overlay and hide_overlay
 * change the state and its version; mark_overlay_rows compares that version with the one laid last
 * and marks the old and new rows, so that they are written afresh before compose_overlay draws on
 * them. Row ranges and drawing both derive from lay_out, which places the text in a grid of cells.
 * The order matters because composing twice over the same pixels would darken them twice.
 */
#include "platform/present/overlay.h"

#include <algorithm>

#include "platform/screen/font.h"

namespace machine {
Overlay overlay;
}

namespace {

constexpr std::uint32_t kWhite = 0xFFFFFFFFu, kLightGrey = 0xE0E0E0E0u;

// Bytewise, so any order of channels works.
std::uint32_t halved(std::uint32_t p) { return (p >> 1) & 0x7F7F7F7Fu; }
// The mask drops the bits that the shift brings in from the neighbouring channel, so 0xFF becomes
// 0x3F in each byte.
std::uint32_t quartered(std::uint32_t p) { return (p >> 2) & 0x3F3F3F3Fu; }
// Some three tenths: the replay's box lets more of the picture through.
std::uint32_t shaded(std::uint32_t p) { return quartered(p) + ((p >> 4) & 0x0F0F0F0Fu); }

// Where the text goes, in cells: the game's pixels for large letters, the
// window's for the corner.
struct Layout {
    // These point into the Overlay's own strings, so a Layout must be used before that overlay
    // changes or goes away.
    std::vector<const std::string*> lines;  // the ones with something in
    bool dim = false;
    int grid_w = 0, grid_h = 0;
    int dot = 1;                        // cells a font dot takes
    int band_top = 0, band_end = 0;     // cell rows of the darker backing
    int box_left = 0, box_right = 0;    // its cell columns
    int text_top = 0, line_step = 0;
    bool centred = true;                // else every line starts at text_left
    int text_left = 0;
    std::uint32_t (*backing)(std::uint32_t) = quartered;
    std::uint32_t ink = kWhite;
};

// Places the Centre and Bottom text in the game's own pixels. The scale starts at 2 for 200 rows
// and 4 for 400, then drops until the longest line fits the width; it stops at 1, where a longer
// line still runs past the edges.
void lay_out_large(Layout& l, const Overlay& overlay, int longest) {
    const int count = static_cast<int>(l.lines.size());
    if (count == 0) return;
    // Twice the game's own letters where the longest line fits.
    int scale = std::max(1, 2 * l.grid_h / 200);
    while (scale > 1 && longest * kGlyphWidth * scale > l.grid_w) --scale;
    l.dot = scale;
    l.line_step = (kGlyphRows + 2) * scale;
    // Each line step includes two blank font rows, and those after the last line do not belong to
    // the block.
    const int block = count * l.line_step - 2 * scale;
    const int margin = 4 * scale;
    // At the bottom, one margin belongs to the band and the other leaves a gap beneath it.
    l.text_top = overlay.place == OverlayPlace::Centre ? (l.grid_h - block) / 2 : l.grid_h - block - 2 * margin;
    l.band_top = l.text_top - margin;
    l.band_end = std::min(l.grid_h, l.text_top + block + margin);
    l.box_right = l.grid_w;
}

void lay_out_corner(Layout& l, int longest) {
    // A font dot is a pixel up to 360 lines of picture, then more.
    const int dot = std::max(1, l.grid_h / 360);
    const int margin = 4 * dot, pad = 3 * dot;
    l.dot = dot;
    l.line_step = kGlyphRows * dot;
    l.box_left = margin;
    l.box_right = std::min(l.grid_w, margin + longest * kGlyphWidth * dot + 2 * pad);
    l.band_end = l.grid_h - margin;
    // Built upwards from the bottom edge, so more lines raise the top while the bottom stays put.
    l.band_top = l.band_end - static_cast<int>(l.lines.size()) * l.line_step - 2 * pad;
    l.text_top = l.band_top + pad;
    l.text_left = l.box_left + pad;
    l.centred = false;
    l.backing = shaded;
    l.ink = kLightGrey;
}

// A hidden overlay or an empty size leaves the grid at 0 x 0, which rows_of turns into no rows. A
// dimming overlay without text still gets its grid, so the whole picture is dimmed.
Layout lay_out(const Overlay& overlay, int width, int height, int screen_w, int screen_h) {
    Layout l;
    if (!overlay.shown || width <= 0 || height <= 0 || screen_w <= 0 || screen_h <= 0) return l;
    l.dim = overlay.dim;
    int longest = 0;
    for (const std::string& line : overlay.lines)
        if (!line.empty()) {
            l.lines.push_back(&line);
            longest = std::max(longest, static_cast<int>(line.size()));
        }
    const bool corner = overlay.place == OverlayPlace::Corner;
    l.grid_w = corner ? width : screen_w;
    l.grid_h = corner ? height : screen_h;
    if (corner && !l.lines.empty()) lay_out_corner(l, longest);
    else if (!corner) lay_out_large(l, overlay, longest);
    return l;
}

// The cell whose middle output pixel `at` shows, of `cells` over `pixels`.
int cell_of(int at, int cells, int pixels) {
    // Uses the middle of the pixel: with 320 cells over 640 pixels, pixel 3 gives 7 * 320 / 1280,
    // which is cell 1.
    return static_cast<int>((2 * static_cast<std::int64_t>(at) + 1) * cells / (2 * static_cast<std::int64_t>(pixels)));
}

// The first output pixel in cell `cell` or beyond.
int first_pixel_at(int cell, int cells, int pixels) {
    // The inverse of cell_of, rounded up: for cell 1 of 320 over 640 pixels, above is 960 and (960
    // + 639) / 640 gives pixel 2, the first that cell_of puts in cell 1.
    const std::int64_t above = 2 * static_cast<std::int64_t>(pixels) * cell - cells;
    if (above <= 0) return 0;
    return static_cast<int>(std::min<std::int64_t>(pixels, (above + 2 * cells - 1) / (2 * cells)));
}

RowBand rows_of(const Layout& l, int height) {
    if (l.grid_h == 0) return {};
    if (l.dim) return {0, height};
    const int first = first_pixel_at(l.band_top, l.grid_h, height);
    return {first, first_pixel_at(l.band_end, l.grid_h, height) - first};
}

// The ink of cell column `cx` in font row `glyph_row` of `line`.
bool inked(const Layout& l, const std::string& line, int cx, int glyph_row) {
    const int letter_w = kGlyphWidth * l.dot;
    const int length = static_cast<int>(line.size());
    // A centred line wider than the grid gets a negative left and loses letters at both ends.
    const int left = l.centred ? (l.grid_w - length * letter_w) / 2 : l.text_left;
    const int into = cx - left;
    if (into < 0 || into >= length * letter_w) return false;
    const std::uint8_t* rows = glyph_rows(static_cast<unsigned char>(line[static_cast<std::size_t>(into / letter_w)]));
    return (rows[glyph_row] & (0x80 >> (into % letter_w / l.dot))) != 0;
}

void compose_row(const Layout& l, std::uint32_t* row, int width, int cy, std::uint32_t alpha) {
    const bool in_band = cy >= l.band_top && cy < l.band_end;
    if (!in_band && !l.dim) return;
    const std::string* line = nullptr;
    int glyph_row = 0;
    if (in_band && cy >= l.text_top) {
        // In the blank rows between lines, line stays null and the box shows only its backing.
        const int line_index = (cy - l.text_top) / l.line_step, within = (cy - l.text_top) % l.line_step;
        if (line_index < static_cast<int>(l.lines.size()) && within < kGlyphRows * l.dot) {
            line = l.lines[static_cast<std::size_t>(line_index)];
            glyph_row = within / l.dot;
        }
    }
    // Undimmed, only the box changes.
    const int from = l.dim ? 0 : first_pixel_at(l.box_left, l.grid_w, width);
    const int to = l.dim ? width : first_pixel_at(l.box_right, l.grid_w, width);
    // The cell of each column, stepped along without a division a pixel.
    const std::int64_t step = 2 * static_cast<std::int64_t>(l.grid_w), next_every = 2 * static_cast<std::int64_t>(width);
    int cx = cell_of(from, l.grid_w, width);
    // reach / next_every is what cell_of gives for x, so cx moves on when reach gets to the next
    // multiple. When the output is narrower than the grid, one pixel may pass several cells, hence
    // the inner loop.
    std::int64_t reach = (2 * static_cast<std::int64_t>(from) + 1) * l.grid_w, next = next_every * (cx + 1);
    for (int x = from; x < to; ++x, reach += step) {
        while (reach >= next) ++cx, next += next_every;
        const std::uint32_t p = row[x];
        std::uint32_t v = p;
        if (in_band && cx >= l.box_left && cx < l.box_right)
            v = line && inked(l, *line, cx, glyph_row) ? l.ink : l.backing(p);
        else if (l.dim)
            v = halved(p);
        // Darkening shifts every byte, the alpha one included, so those bits are put back from the
        // original pixel.
        row[x] = (v & ~alpha) | (p & alpha);
    }
}

void mark_rows(Scaler& s, const RowBand& band) {
    // The band is clamped because one remembered from a taller picture may reach past the present
    // rows.
    const int height = static_cast<int>(s.dirty_rows.size());
    for (int y = std::max(0, band.first); y < std::min(height, band.first + band.count); ++y)
        s.dirty_rows[static_cast<std::size_t>(y)] = 1;
}

}  // namespace

void show_overlay(std::vector<std::string> lines, bool dim, OverlayPlace place) {
    Overlay& o = machine::overlay;
    if (o.shown && o.dim == dim && o.place == place && o.lines == lines) return;
    o.shown = true;
    o.dim = dim;
    o.place = place;
    o.lines = std::move(lines);
    ++o.version;
}

void hide_overlay() {
    Overlay& o = machine::overlay;
    if (!o.shown) return;
    // Resetting the struct alone would take the version back to 0, and a presenter could then meet
    // a number it has already shown.
    const std::uint64_t version = o.version + 1;
    o = Overlay{};
    o.version = version;
}

RowBand overlay_rows(const Overlay& overlay, int width, int height, int screen_w, int screen_h) {
    return rows_of(lay_out(overlay, width, height, screen_w, screen_h), height);
}

// Draws only where the requested rows and the overlay's rows meet. t.pixels stands for row t.top,
// so the requested rows must lie within the memory it points at.
void compose_overlay(const Overlay& overlay, const OverlayTarget& t, int first, int count) {
    const Layout l = lay_out(overlay, t.width, t.height, t.screen_w, t.screen_h);
    const RowBand rows = rows_of(l, t.height);
    const int from = std::max(first, rows.first), to = std::min(first + count, rows.first + rows.count);
    for (int y = from; y < to; ++y)
        compose_row(l, t.pixels + static_cast<std::ptrdiff_t>(y - t.top) * t.pitch, t.width,
                    cell_of(y, l.grid_h, t.height), t.alpha);
}

RowBand mark_overlay_rows(const Overlay& overlay, LaidOverlay& laid, Scaler& s, int screen_w, int screen_h) {
    const RowBand now = overlay_rows(overlay, s.columns.output, s.rows.output, screen_w, screen_h);
    // With the same version nothing more is marked here. A new size needs no marking either, since
    // set_scaler_size makes the next resample flag all rows.
    if (laid.version != overlay.version) {
        mark_rows(s, laid.rows);
        mark_rows(s, now);
    }
    laid = {overlay.version, now};
    return now;
}
