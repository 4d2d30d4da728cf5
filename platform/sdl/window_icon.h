// The picture the desktop shows for the game, at one size, for the window's
// own icon. Its definition is generated at build time by packaging/make_icons.
#pragma once

#include <cstdint>

struct IconPicture {
    int side;                  // side x side pixels
    const std::uint8_t* rgb;   // 3 bytes a pixel, rows top down
};

extern const IconPicture window_icon;
