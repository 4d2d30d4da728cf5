// platform/present/: what presenting a picture takes, for the backends: the
// scaler, the frame latch, the choice of a present path, and the overlay. A
// few lines of text that the presenter lays over the game's picture,
// optionally dimming it: the pause, a watched replay's controls or why it
// stopped. It never touches the screen the game draws on and reads back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/present/scaler.h"

enum class OverlayPlace : std::uint8_t {
    Centre,  // large letters on a band across the middle
    Bottom,  // the same at the bottom
    Corner,  // small letters in a box at the bottom left, a font dot a pixel or two of the window
};

struct Overlay {
    bool shown = false;
    bool dim = false;
    OverlayPlace place = OverlayPlace::Centre;
    std::vector<std::string> lines;
    std::uint64_t version = 0;  // bumped on every change, so presenters show it
};

namespace machine {
extern Overlay overlay;
}

// Showing what is shown already changes nothing, so presenters have nothing new to send.
void show_overlay(std::vector<std::string> lines, bool dim, OverlayPlace place = OverlayPlace::Centre);
void hide_overlay();

// A picture scaled for showing, width x height pixels of 32 bits, a byte a
// channel in any order. Row `top` is at `pixels`, each next row `pitch`
// pixels on; the bits in `alpha` are left as they are.
struct OverlayTarget {
    std::uint32_t* pixels = nullptr;
    std::ptrdiff_t pitch = 0;
    int top = 0;
    int width = 0, height = 0;
    int screen_w = 0, screen_h = 0;  // the game's screen that it shows
    std::uint32_t alpha = 0;
};

// The rows of such a picture that `overlay` changes; none when it is hidden.
RowBand overlay_rows(const Overlay& overlay, int width, int height, int screen_w, int screen_h);

// Lays `overlay` over rows first .. first + count - 1 of the picture, as
// freshly scaled: the text in the game's font on a darker backing, the rest
// dimmed when asked. Large letters are counted in the game's own pixels, so
// they look alike at any window size; the corner's are in the window's.
void compose_overlay(const Overlay& overlay, const OverlayTarget& target, int first, int count);

// What a presenter last laid over its scaled picture.
struct LaidOverlay {
    std::uint64_t version = ~std::uint64_t{0};
    RowBand rows;
};

// After resample_changed_rows: marks in `s` also the rows that a change of
// `overlay` since `laid` leaves wrong (where it was and where it goes), so
// that writing the marked rows and composing over them shows it. Returns the
// rows it covers now.
RowBand mark_overlay_rows(const Overlay& overlay, LaidOverlay& laid, Scaler& s, int screen_w, int screen_h);
