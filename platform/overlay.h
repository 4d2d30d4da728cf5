// A line or two of text that the presenter lays over the game's picture,
// optionally dimming it: the pause, a player's status. It never touches the
// screen the game draws on and reads back.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

enum class OverlayPlace : std::uint8_t { Centre, Bottom };

struct Overlay {
    bool shown = false;
    bool dim = false;
    OverlayPlace place = OverlayPlace::Centre;
    std::array<std::string, 2> lines{};
    std::uint64_t version = 0;  // bumped on every change, so presenters show it
};

void show_overlay(std::string_view first, std::string_view second, bool dim,
                  OverlayPlace place = OverlayPlace::Centre);
void hide_overlay();

// Lays `overlay` over a picture of 0xAARRGGBB pixels, rows `width` apart:
// the text in white in the game's font on a darkened band, the rest dimmed
// when asked. Letters are a whole number of pixels, as large as fits, up to
// two per pixel of a 320-pixel-wide screen.
void compose_overlay(const Overlay& overlay, std::uint32_t* pixels, int width, int height);
