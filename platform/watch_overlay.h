// What a replay being watched shows over the picture: its controls, or why
// it stopped. Composed by the window's presenter, never drawn into the
// game's screen memory.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The overlay's lines now; none when no replay is being watched.
std::vector<std::string> watch_overlay_lines();

struct OverlayImage {
    int width = 0, height = 0;
    std::vector<std::uint32_t> pixels;  // ARGB, rows top down
};

// The lines in the game's font on a half-dark backing, one pixel a font dot.
OverlayImage render_overlay(const std::vector<std::string>& lines);
