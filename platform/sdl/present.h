// The two ways the window shows a picture: through an SDL renderer (a GPU's,
// or the one the user named), or written by us into the window surface and
// sent to the window system band by band. Only platform/sdl/video.cpp and
// the two present_* files beside it include this.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "platform/present/frame_latch.h"
#include "platform/sdl/sdl.h"

// Which versions of the screen a picture is.
using Frame = FrameVersions;
constexpr std::uint64_t kNoVersion = FrameVersions::kNothing;

// One picture to show: the screen as it stands, or as a tone wait held it.
struct Picture {
    Frame frame;
    int width = 0, height = 0;  // 0 x 0: nothing but black
    const std::uint8_t* pixels = nullptr;
    const std::array<Rgb6, 256>* palette = nullptr;
};

// The largest 4:3 rectangle in an output of width x height, centred.
SDL_Rect monitor_rect(int width, int height);

// present_renderer.cpp.
// Opens a renderer on the window: the one the user named, else the best SDL
// has, which with only_gpu must not draw on the CPU. False when there is
// none to keep.
bool renderer_open(SDL_Window* window, bool only_gpu);
// False when nothing could be shown.
bool renderer_show(const Picture& picture);
void renderer_lost_textures();
void renderer_close();
const char* renderer_name();
bool renderer_vsync();

// present_surface.cpp. False when the window has no surface of its own
// (SDL would have to draw it with GL).
bool surface_open(SDL_Window* window);
// False when nothing could be shown; the next refresh tries again.
bool surface_show(const Picture& picture);
// The window changed size: everything is written again.
void surface_resized();
// The window system lost what the window showed: send it all again.
void surface_exposed();
void surface_close();
