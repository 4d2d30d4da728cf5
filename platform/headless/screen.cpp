// Reading the screen back for tests: raw pixels, palette, text and a PNG.
#include <vector>

#include "platform/headless/headless.h"
#include "platform/screen/png_writer.h"
#include "platform/screen/screen_text.h"

namespace headless {

// Pixels lie row by row: on a screen 320 wide, x 5 and y 2 is element 645.
int pixel(int x, int y) {
    const ScreenModel& s = machine::screen;
    if (x < 0 || y < 0 || x >= s.width || y >= s.height) return -1;
    return s.pixels[static_cast<std::size_t>(y) * s.width + static_cast<std::size_t>(x)];
}

// An index outside the palette gives a default colour instead of reading past the array.
Rgb6 palette(int index) {
    if (index < 0 || index > 255) return {};
    return machine::screen.palette[static_cast<std::size_t>(index)];
}

std::string screen_text(int row, int column, int length) { return read_screen_text(machine::screen, row, column, length); }

int text_color_at(int row, int column) { return read_text_cell(machine::screen, row, column).color; }

// Colours come from the palette as it stands at the call, so the same pixels can give a different
// picture later.
bool write_png(const std::string& path) {
    const ScreenModel& s = machine::screen;
    std::vector<std::uint8_t> rgb;
    rgb.reserve(s.pixels.size() * 3);
    for (const std::uint8_t p : s.pixels) {
        const std::uint32_t c = rgb6_to_rgb8(s.palette[p]);
        // The packed colour is split from the top byte down: 0x112233 adds 0x11, 0x22, 0x33.
        rgb.push_back(static_cast<std::uint8_t>(c >> 16));
        rgb.push_back(static_cast<std::uint8_t>(c >> 8));
        rgb.push_back(static_cast<std::uint8_t>(c));
    }
    return write_png_file(path, s.width, s.height, rgb);
}

}  // namespace headless
