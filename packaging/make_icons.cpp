// Makes the game's icons from its own drawing, through the headless twin:
//   make_icons SETTINGS_FOLDER --write DIR        DIR/16x16.png ... DIR/256x256.png
//   make_icons SETTINGS_FOLDER --check DIR        exit 1 unless DIR holds exactly those
//   make_icons SETTINGS_FOLDER --window-icon FILE the window's icon as C++ source
// The colours are the slot colours of the STRANDOR.CFG in SETTINGS_FOLDER.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "packaging/icon.h"
#include "platform/headless/headless.h"
#include "platform/screen/png_writer.h"
#include "platform/screen/screen.h"
#include "state/settings_file.h"
#include "state/state.h"

namespace {

constexpr int kSizes[] = {16, 32, 48, 64, 128, 256};
constexpr int kWindowIconSide = 64;

using Rgb = std::vector<std::uint8_t>;

Rgb drawn_icon() {
    const ScreenModel& s = machine::screen;
    Rgb rgb;
    for (int y = 0; y < kIconSide; ++y)
        for (int x = 0; x < kIconSide; ++x) {
            const std::uint32_t c = rgb6_to_rgb8(s.palette[s.pixels[static_cast<std::size_t>(y) * s.width + x]]);
            rgb.insert(rgb.end(), {static_cast<std::uint8_t>(c >> 16), static_cast<std::uint8_t>(c >> 8),
                                   static_cast<std::uint8_t>(c)});
        }
    return rgb;
}

// Each output pixel is the mean of the source area it covers, partly covered
// source pixels by their share.
Rgb scaled(const Rgb& source, int side) {
    const double step = static_cast<double>(kIconSide) / side;
    std::vector<double> sum(static_cast<std::size_t>(side) * side * 3, 0.0);
    for (int oy = 0; oy < side; ++oy)
        for (int ox = 0; ox < side; ++ox)
            for (int sy = static_cast<int>(oy * step); sy < kIconSide && sy < (oy + 1) * step; ++sy)
                for (int sx = static_cast<int>(ox * step); sx < kIconSide && sx < (ox + 1) * step; ++sx) {
                    const double wy = std::min(sy + 1.0, (oy + 1) * step) - std::max<double>(sy, oy * step);
                    const double wx = std::min(sx + 1.0, (ox + 1) * step) - std::max<double>(sx, ox * step);
                    for (int c = 0; c < 3; ++c)
                        sum[(static_cast<std::size_t>(oy) * side + ox) * 3 + c] +=
                            wx * wy * source[(static_cast<std::size_t>(sy) * kIconSide + sx) * 3 + c];
                }
    Rgb out(sum.size());
    for (std::size_t i = 0; i < sum.size(); ++i) out[i] = static_cast<std::uint8_t>(sum[i] / (step * step) + 0.5);
    return out;
}

std::string png_name(const std::string& dir, int side) {
    return dir + "/" + std::to_string(side) + "x" + std::to_string(side) + ".png";
}

std::vector<std::uint8_t> file_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool write_window_icon(const std::string& path, const Rgb& rgb) {
    std::string text = "// Made by packaging/make_icons from the game's icon; do not edit.\n"
                       "#include \"platform/sdl/window_icon.h\"\n\nnamespace {\nconst std::uint8_t pixels[] = {";
    for (std::size_t i = 0; i < rgb.size(); ++i) text += (i % 16 ? " " : "\n    ") + std::to_string(rgb[i]) + ",";
    text += "\n};\n}  // namespace\n\nconst IconPicture window_icon = {" + std::to_string(kWindowIconSide) +
            ", pixels};\n";
    std::ofstream out(path, std::ios::binary);
    out << text;
    return static_cast<bool>(out.flush());
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() != 3 || (args[1] != "--write" && args[1] != "--check" && args[1] != "--window-icon")) {
        std::fprintf(stderr, "usage: make_icons SETTINGS_FOLDER --write DIR | --check DIR | --window-icon FILE\n");
        return 2;
    }
    headless::reset();
    if (chdir(args[0].c_str()) != 0) {
        std::perror(args[0].c_str());
        return 1;
    }
    try {
        load_settings();
    } catch (const headless::ProgramEnd&) {
        return 1;  // the report is on standard error
    }
    set_display_mode(DisplayMode::Graphics640);
    for (int k = 1; k <= 8; ++k) apply_slot_color(k);
    draw_icon();
    const Rgb icon = drawn_icon();

    if (args[1] == "--window-icon") return write_window_icon(args[2], scaled(icon, kWindowIconSide)) ? 0 : 1;
    int failures = 0;
    for (const int side : kSizes) {
        const std::string name = png_name(args[2], side);
        const Rgb rgb = scaled(icon, side);
        if (args[1] == "--write") {
            if (!write_png_file(name, side, side, rgb)) {
                std::fprintf(stderr, "cannot write %s\n", name.c_str());
                ++failures;
            }
        } else if (file_bytes(name) != encode_png(side, side, rgb)) {
            std::fprintf(stderr, "%s is not what the icon's drawing makes: rebuild it with the icons target\n",
                         name.c_str());
            ++failures;
        }
    }
    return failures ? 1 : 0;
}
