// The window: a palette framebuffer shown at the shape of a 4:3 monitor.
#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "platform/frame_latch.h"
#include "platform/scaler.h"
#include "platform/sdl_internal.h"
#include "platform/sdl_stats.h"

SdlStats sdl_stats;

namespace {

constexpr int kDefaultWidth = 960, kDefaultHeight = 720;
constexpr std::uint64_t kNothing = FrameVersions::kNothing;

using Frame = FrameVersions;

struct Video {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* screen = nullptr;  // the framebuffer, one texel per pixel
    SDL_Texture* scaled = nullptr;  // integer multiple of it, nearest
    int screen_w = 0, screen_h = 0, scaled_w = 0, scaled_h = 0;
    std::array<std::uint32_t, 256> lookup{};
    std::uint64_t lookup_version = kNothing;
    Frame uploaded;                 // what the screen texture holds
    Frame presented;                // what the window shows
    GameTime last_present = 0;
    bool presented_once = false;
    bool redraw = false;            // exposed or resized: show it again
    HeldFrame latched;
    std::vector<std::uint32_t> converted;
    // SDL's software renderer stretches slowly, so there we scale ourselves
    // into a texture of the monitor rectangle's size and copy it 1:1.
    bool software = false;
    SDL_Texture* monitor = nullptr;
    int monitor_w = 0, monitor_h = 0;
    Uint32 monitor_format = SDL_PIXELFORMAT_ARGB8888;
    std::array<std::uint32_t, 256> monitor_lookup{};
    std::uint64_t monitor_lookup_version = kNothing;
    Frame monitor_frame;            // what the monitor texture holds
    Scaler scaler;
};

Video video;

[[noreturn]] void no_display(const std::string& reason) {
    std::fprintf(stderr, "strandor: no display available (set DISPLAY or WAYLAND_DISPLAY): %s\n",
                 reason.c_str());
    std::fflush(stderr);
    SDL_Quit();
    std::exit(1);
}

// Only drivers that put a window in front of someone: the dummy and offscreen
// drivers would run the game invisibly, evdev shows nothing by itself.
// Returns "" or why none would start.
std::string init_real_video() {
    const char* chosen = SDL_getenv("SDL_VIDEODRIVER");
    if (chosen && *chosen) {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return std::string(chosen) + ": " + SDL_GetError();
        return "";
    }
    std::string reasons;
    for (int i = 0; i < SDL_GetNumVideoDrivers(); ++i) {
        const std::string name = SDL_GetVideoDriver(i);
        if (name == "dummy" || name == "offscreen" || name == "evdev") continue;
        SDL_SetHint(SDL_HINT_VIDEODRIVER, name.c_str());
        // Each failure is named in our one line; the drivers' own chatter is noise.
        const int saved = sdl_silence_stderr();
        const bool opened = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
        sdl_restore_stderr(saved);
        if (opened) return "";
        if (!reasons.empty()) reasons += "; ";
        reasons += name + ": " + SDL_GetError();
    }
    return reasons.empty() ? "no video driver compiled in" : reasons;
}

void window_size(int& width, int& height) {
    width = kDefaultWidth, height = kDefaultHeight;
    SDL_Rect usable{};
    const int display = 0;
    if (SDL_GetDisplayUsableBounds(display, &usable) != 0 || usable.w <= 0 || usable.h <= 0) return;
    // Leave room for the decorations.
    const double fit = std::min(0.9 * usable.w / width, 0.9 * usable.h / height);
    if (fit < 1.0) {
        width = std::max(320, static_cast<int>(width * fit));
        height = std::max(240, static_cast<int>(height * fit));
    }
}

// Mesa's software rasterisers cost about three times what SDL's own software
// renderer does for this picture, and they wait for no blank either.
bool gl_renders_in_software(SDL_Renderer* renderer) {
    SDL_RendererInfo info{};
    if (SDL_GetRendererInfo(renderer, &info) != 0 || std::strncmp(info.name, "opengl", 6) != 0) return false;
    using GetString = const unsigned char*(SDLCALL*)(unsigned);
    auto get_string = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    if (!get_string) return false;
    constexpr unsigned kGlRenderer = 0x1F01;
    const auto* name = reinterpret_cast<const char*>(get_string(kGlRenderer));
    return name && (std::strstr(name, "llvmpipe") || std::strstr(name, "softpipe") ||
                    std::strstr(name, "Software Rasterizer"));
}

SDL_Renderer* create_renderer(SDL_Window* window) {
    // Any renderer that waits for the vertical blank does not tear.
    SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_PRESENTVSYNC);
    const char* chosen = SDL_getenv("SDL_RENDER_DRIVER");
    if (renderer && ((chosen && *chosen) || !gl_renders_in_software(renderer))) return renderer;
    if (renderer) SDL_DestroyRenderer(renderer);
    // Straight to the window system, not through a software GL again.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    return SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
}

void drop_textures() {
    if (video.screen) SDL_DestroyTexture(video.screen);
    if (video.scaled) SDL_DestroyTexture(video.scaled);
    video.screen = video.scaled = nullptr;
    video.screen_w = video.screen_h = video.scaled_w = video.scaled_h = 0;
    video.uploaded = Frame{};
    if (video.monitor) SDL_DestroyTexture(video.monitor);
    video.monitor = nullptr;
    video.monitor_w = video.monitor_h = 0;
    video.monitor_frame = Frame{};
    video.monitor_lookup_version = kNothing;
    forget_scaled_picture(video.scaler);
    sdl_drop_overlay();
}

// The largest 4:3 rectangle in the output, centred.
SDL_Rect monitor_rect() {
    int ow = 0, oh = 0;
    SDL_GetRendererOutputSize(video.renderer, &ow, &oh);
    SDL_Rect r{0, 0, ow, oh};
    if (ow * 3 > oh * 4) {
        r.w = oh * 4 / 3;
    } else {
        r.h = ow * 3 / 4;
    }
    r.x = (ow - r.w) / 2;
    r.y = (oh - r.h) / 2;
    return r;
}

bool make_textures(int width, int height, const SDL_Rect& rect) {
    if (video.screen && (video.screen_w != width || video.screen_h != height)) drop_textures();
    if (!video.screen) {
        video.screen = SDL_CreateTexture(video.renderer, SDL_PIXELFORMAT_ARGB8888,
                                         SDL_TEXTUREACCESS_STREAMING, width, height);
        if (!video.screen) return false;
        SDL_SetTextureScaleMode(video.screen, SDL_ScaleModeNearest);
        video.screen_w = width, video.screen_h = height;
        video.uploaded = Frame{};
    }
    if (!SDL_RenderTargetSupported(video.renderer)) return true;
    // Whole multiples per axis keep every pixel the same size; the smooth
    // pass to the monitor shape then only blends at pixel edges.
    const int sw = width * std::max(1, rect.w / width);
    const int sh = height * std::max(1, rect.h / height);
    if (video.scaled && (video.scaled_w != sw || video.scaled_h != sh)) {
        SDL_DestroyTexture(video.scaled);
        video.scaled = nullptr;
    }
    if (!video.scaled) {
        video.scaled = SDL_CreateTexture(video.renderer, SDL_PIXELFORMAT_ARGB8888,
                                         SDL_TEXTUREACCESS_TARGET, sw, sh);
        if (video.scaled) SDL_SetTextureScaleMode(video.scaled, SDL_ScaleModeLinear);
        video.scaled_w = sw, video.scaled_h = sh;
    }
    return true;
}

void upload(const Frame& frame, int width, int height, const std::uint8_t* pixels,
            const std::array<Rgb6, 256>& palette) {
    if (frame.palette_version != video.lookup_version) {
        for (std::size_t i = 0; i < palette.size(); ++i) video.lookup[i] = 0xFF000000u | rgb6_to_rgb8(palette[i]);
        video.lookup_version = frame.palette_version;
    }
    if (frame.pixel_version == video.uploaded.pixel_version &&
        frame.palette_version == video.uploaded.palette_version &&
        frame.overlay_version == video.uploaded.overlay_version)
        return;
    const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    video.converted.resize(count);
    for (std::size_t i = 0; i < count; ++i) video.converted[i] = video.lookup[pixels[i]];
    // The one place the overlay joins the picture, never the game's screen.
    compose_overlay(machine.overlay, video.converted.data(), width, height);
    SDL_UpdateTexture(video.screen, nullptr, video.converted.data(), width * 4);
    video.uploaded = frame;
}

// False when it could not make its textures.
bool draw_scaled_by_renderer(const Frame& frame, int width, int height, const std::uint8_t* pixels,
                             const std::array<Rgb6, 256>& palette, const SDL_Rect& rect) {
    SDL_RenderClear(video.renderer);
    if (!make_textures(width, height, rect)) return false;
    upload(frame, width, height, pixels, palette);
    if (video.scaled && SDL_SetRenderTarget(video.renderer, video.scaled) == 0) {
        SDL_RenderCopy(video.renderer, video.screen, nullptr, nullptr);
        SDL_SetRenderTarget(video.renderer, nullptr);
        SDL_RenderCopy(video.renderer, video.scaled, nullptr, &rect);
    } else {
        SDL_RenderCopy(video.renderer, video.screen, nullptr, &rect);
    }
    return true;
}

// Pixel layouts our scaler can write: four bytes, one per channel.
bool byte_channels(Uint32 format) {
    switch (format) {
    case SDL_PIXELFORMAT_ARGB8888: case SDL_PIXELFORMAT_RGB888: case SDL_PIXELFORMAT_ABGR8888:
    case SDL_PIXELFORMAT_BGR888: case SDL_PIXELFORMAT_RGBA8888: case SDL_PIXELFORMAT_RGBX8888:
    case SDL_PIXELFORMAT_BGRA8888: case SDL_PIXELFORMAT_BGRX8888:
        return true;
    default:
        return false;
    }
}

// The window's own layout, where the renderer takes it, makes the final copy
// a plain memory copy.
Uint32 monitor_format(const SDL_RendererInfo& info) {
    const Uint32 window = SDL_GetWindowPixelFormat(video.window);
    if (!byte_channels(window)) return SDL_PIXELFORMAT_ARGB8888;
    for (Uint32 i = 0; i < info.num_texture_formats; ++i)
        if (info.texture_formats[i] == window) return window;
    return SDL_PIXELFORMAT_ARGB8888;
}

bool make_monitor_texture(const SDL_Rect& rect) {
    if (video.monitor && video.monitor_w == rect.w && video.monitor_h == rect.h) return true;
    if (video.monitor) SDL_DestroyTexture(video.monitor);
    video.monitor = SDL_CreateTexture(video.renderer, video.monitor_format, SDL_TEXTUREACCESS_STREAMING,
                                      rect.w, rect.h);
    video.monitor_w = video.monitor ? rect.w : 0;
    video.monitor_h = video.monitor ? rect.h : 0;
    video.monitor_frame = Frame{};
    forget_scaled_picture(video.scaler);
    if (video.monitor) SDL_SetTextureBlendMode(video.monitor, SDL_BLENDMODE_NONE);
    return video.monitor != nullptr;
}

// Writes the output rows the scaler marked, one locked band per run of them.
bool write_dirty_rows() {
    const Scaler& s = video.scaler;
    const int height = s.rows.output;
    for (int y = 0; y < height;) {
        if (!s.dirty_rows[static_cast<std::size_t>(y)]) {
            ++y;
            continue;
        }
        int end = y + 1;
        while (end < height && s.dirty_rows[static_cast<std::size_t>(end)]) ++end;
        const SDL_Rect band{0, y, s.columns.output, end - y};
        void* texels = nullptr;
        int pitch = 0;
        if (SDL_LockTexture(video.monitor, &band, &texels, &pitch) != 0) return false;
        for (int row = y; row < end; ++row)
            blend_output_row(s, row, reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(texels) +
                                                                      static_cast<std::ptrdiff_t>(row - y) * pitch));
        SDL_UnlockTexture(video.monitor);
        y = end;
    }
    return true;
}

// False when it could not: the renderer's own scaling then has to do.
bool draw_scaled_by_us(const Frame& frame, int width, int height, const std::uint8_t* pixels,
                       const std::array<Rgb6, 256>& palette, const SDL_Rect& rect) {
    int ow = 0, oh = 0;
    SDL_GetRendererOutputSize(video.renderer, &ow, &oh);
    const SDL_Rect bars[] = {{0, 0, ow, rect.y},
                             {0, rect.y + rect.h, ow, oh - rect.y - rect.h},
                             {0, rect.y, rect.x, rect.h},
                             {rect.x + rect.w, rect.y, ow - rect.x - rect.w, rect.h}};
    for (const SDL_Rect& bar : bars)
        if (bar.w > 0 && bar.h > 0) SDL_RenderFillRect(video.renderer, &bar);
    if (!make_monitor_texture(rect)) return false;
    if (frame.palette_version != video.monitor_lookup_version) {
        SDL_PixelFormat* format = SDL_AllocFormat(video.monitor_format);
        if (!format) return false;
        for (std::size_t i = 0; i < palette.size(); ++i) {
            const std::uint32_t rgb = rgb6_to_rgb8(palette[i]);
            video.monitor_lookup[i] = SDL_MapRGBA(format, static_cast<Uint8>(rgb >> 16), static_cast<Uint8>(rgb >> 8),
                                                  static_cast<Uint8>(rgb), 255);
        }
        SDL_FreeFormat(format);
        video.monitor_lookup_version = frame.palette_version;
    }
    set_scaler_size(video.scaler, width, height, rect.w, rect.h);
    if (frame != video.monitor_frame || !video.scaler.primed) {
        resample_changed_rows(video.scaler, pixels, video.monitor_lookup);
        if (!write_dirty_rows()) {
            // What the texture holds is unknown now: redo it all next time.
            forget_scaled_picture(video.scaler);
            video.monitor_frame = Frame{};
            return false;
        }
        video.monitor_frame = frame;
    }
    return SDL_RenderCopy(video.renderer, video.monitor, nullptr, &rect) == 0;
}

// A picture that cannot be made (too large a window, no memory) is not
// presented: the window keeps the last good one, and the game goes on.
bool show(const Frame& frame, int width, int height, const std::uint8_t* pixels,
          const std::array<Rgb6, 256>& palette) {
    if (!sdl_window_size_allowed(video.window)) {
        sdl_shrink_window_if_too_large(video.window);
        return false;
    }
    const auto began = std::chrono::steady_clock::now();
    SDL_SetRenderDrawColor(video.renderer, 0, 0, 0, 255);
    const SDL_Rect rect = monitor_rect();
    bool drawn = true;
    try {
        if (width <= 0 || height <= 0 || rect.w <= 0 || rect.h <= 0) {
            SDL_RenderClear(video.renderer);
        } else if (!video.software || machine.overlay.shown ||
                   !draw_scaled_by_us(frame, width, height, pixels, palette, rect)) {
            // An overlaid picture stands still, so the renderer's slower scaling will do.
            drawn = draw_scaled_by_renderer(frame, width, height, pixels, palette, rect);
        }
    } catch (const std::bad_alloc&) {
        drawn = false;
    }
    if (!drawn) {
        drop_textures();  // half made: start again next time
        return false;
    }
    sdl_draw_overlay(video.renderer, rect);
    SDL_RenderPresent(video.renderer);
    const auto spent = std::chrono::duration_cast<std::chrono::nanoseconds>(
                           std::chrono::steady_clock::now() - began).count();
    ++sdl_stats.presents;
    sdl_stats.present_ns += static_cast<std::uint64_t>(spent);
    sdl_stats.last_present_ns = static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(
            std::chrono::steady_clock::now().time_since_epoch()).count());
    if (sdl_stats.present_samples.size() < SdlStats::kKeptSamples)
        sdl_stats.present_samples.push_back(static_cast<std::uint32_t>(std::min<long long>(spent, 0xFFFFFFFF)));
    video.presented = frame;
    return true;
}

}  // namespace

bool sdl_has_window() { return video.window != nullptr; }

namespace {

// "" once the window is open, else why it could not be.
std::string open_window() {
    if (video.window) return "";
    if (std::string why = init_real_video(); !why.empty()) return why;
    sdl_hold_back_huge_sizes();
    sdl_stats.video_driver = SDL_GetCurrentVideoDriver();
    int width = 0, height = 0;
    window_size(width, height);
    video.window = SDL_CreateWindow("Strandor", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                                    SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!video.window) return std::string("cannot open a window: ") + SDL_GetError();
    sdl_set_window_icon(video.window);
    SDL_SetWindowMinimumSize(video.window, 320, 240);
    sdl_limit_window_size(video.window);
    video.renderer = create_renderer(video.window);
    if (!video.renderer) {
        const std::string why = std::string("cannot draw in the window: ") + SDL_GetError();
        SDL_DestroyWindow(video.window);
        video.window = nullptr;
        return why;
    }
    SDL_RendererInfo info{};
    if (SDL_GetRendererInfo(video.renderer, &info) == 0) {
        sdl_stats.renderer = info.name;
        sdl_stats.vsync = (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0;
        video.software = (info.flags & SDL_RENDERER_SOFTWARE) != 0;
        video.monitor_format = monitor_format(info);
    }
    SDL_StartTextInput();
    video.redraw = true;
    return "";
}

}  // namespace

void sdl_open_window() {
    if (const std::string why = open_window(); !why.empty()) no_display(why);
}

bool sdl_open_window_quietly() {
    if (open_window().empty()) return true;
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return false;
}

void sdl_mode_changed() {
    video.latched.held = false;  // a picture of the old mode has nothing to say
    video.redraw = true;
}

void sdl_latch_frame() {
    if (video.window) hold_frame(video.latched, video.presented);
}

void sdl_present_if_due(GameTime reached) {
    if (!video.window) return;
    if (sdl_overlay_changed()) {
        // Now, even while game time stands still.
        video.redraw = true;
        video.presented_once = false;
    }
    if (video.presented_once && reached < refresh_boundary_after(video.last_present)) return;
    // What could not be shown is tried again at the next refresh.
    if (video.latched.held) {
        const HeldFrame& l = video.latched;
        if (show(l.frame, l.width, l.height, l.pixels.data(), l.palette)) video.latched.held = false;
    } else if (current_frame() != video.presented || video.redraw) {
        const ScreenModel& s = machine.screen;
        if (show(current_frame(), s.width, s.height, s.pixels.data(), s.palette)) video.redraw = false;
    } else {
        return;
    }
    video.last_present = reached;
    video.presented_once = true;
}

void sdl_show_again() {
    video.redraw = true;
    video.presented_once = false;
}

void sdl_window_event(const SDL_WindowEvent& event) {
    switch (event.event) {
    case SDL_WINDOWEVENT_EXPOSED:
    case SDL_WINDOWEVENT_SIZE_CHANGED:
    case SDL_WINDOWEVENT_RESTORED:
    case SDL_WINDOWEVENT_MAXIMIZED:
        video.redraw = true;
        // Show it again now: a refresh boundary may not pass for a while.
        video.presented_once = false;
        break;
    default:
        break;
    }
}

void sdl_render_reset(bool device_lost) {
    if (device_lost) drop_textures();
    video.redraw = true;
    video.presented_once = false;
}

void sdl_toggle_fullscreen() {
    if (!video.window) return;
    const bool full = (SDL_GetWindowFlags(video.window) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
    SDL_SetWindowFullscreen(video.window, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    video.redraw = true;
}

void sdl_close_window() {
    drop_textures();
    if (video.renderer) SDL_DestroyRenderer(video.renderer);
    if (video.window) SDL_DestroyWindow(video.window);
    video.renderer = nullptr;
    video.window = nullptr;
}
