// The window: a palette framebuffer shown at the shape of a 4:3 monitor.
#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/sdl_internal.h"
#include "platform/sdl_stats.h"

SdlStats sdl_stats;

namespace {

constexpr int kDefaultWidth = 960, kDefaultHeight = 720;
constexpr std::uint64_t kNothing = ~std::uint64_t{0};

// A picture as the game left it: which versions it is, and (latched) a copy.
struct Frame {
    std::uint64_t pixel_version = kNothing, palette_version = kNothing, mode_version = kNothing;
    bool operator==(const Frame&) const = default;
};

struct Latched {
    bool held = false;
    Frame frame;
    int width = 0, height = 0;
    std::vector<std::uint8_t> pixels;
    std::array<Rgb6, 256> palette{};
};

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
    Latched latched;
    std::vector<std::uint32_t> converted;
};

Video video;

Frame current_frame() {
    const ScreenModel& s = machine.screen;
    return {s.pixel_version, s.palette_version, s.mode_version};
}

[[noreturn]] void no_display(const std::string& reason) {
    std::fprintf(stderr, "strandor: no display available (set DISPLAY or WAYLAND_DISPLAY): %s\n",
                 reason.c_str());
    std::fflush(stderr);
    SDL_Quit();
    std::exit(1);
}

// Only drivers that put a window in front of someone: the dummy and offscreen
// drivers would run the game invisibly, evdev shows nothing by itself.
void init_real_video() {
    const char* chosen = SDL_getenv("SDL_VIDEODRIVER");
    if (chosen && *chosen) {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) no_display(std::string(chosen) + ": " + SDL_GetError());
        return;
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
        if (opened) return;
        if (!reasons.empty()) reasons += "; ";
        reasons += name + ": " + SDL_GetError();
    }
    no_display(reasons.empty() ? "no video driver compiled in" : reasons);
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
        frame.palette_version == video.uploaded.palette_version)
        return;
    const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    video.converted.resize(count);
    for (std::size_t i = 0; i < count; ++i) video.converted[i] = video.lookup[pixels[i]];
    SDL_UpdateTexture(video.screen, nullptr, video.converted.data(), width * 4);
    video.uploaded = frame;
}

void show(const Frame& frame, int width, int height, const std::uint8_t* pixels,
          const std::array<Rgb6, 256>& palette) {
    const auto began = std::chrono::steady_clock::now();
    SDL_SetRenderDrawColor(video.renderer, 0, 0, 0, 255);
    SDL_RenderClear(video.renderer);
    const SDL_Rect rect = monitor_rect();
    if (width > 0 && height > 0 && rect.w > 0 && rect.h > 0 && make_textures(width, height, rect)) {
        upload(frame, width, height, pixels, palette);
        if (video.scaled && SDL_SetRenderTarget(video.renderer, video.scaled) == 0) {
            SDL_RenderCopy(video.renderer, video.screen, nullptr, nullptr);
            SDL_SetRenderTarget(video.renderer, nullptr);
            SDL_RenderCopy(video.renderer, video.scaled, nullptr, &rect);
        } else {
            SDL_RenderCopy(video.renderer, video.screen, nullptr, &rect);
        }
    }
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
}

}  // namespace

bool sdl_has_window() { return video.window != nullptr; }

void sdl_open_window() {
    if (video.window) return;
    init_real_video();
    sdl_stats.video_driver = SDL_GetCurrentVideoDriver();
    int width = 0, height = 0;
    window_size(width, height);
    video.window = SDL_CreateWindow("Strandor", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                                    SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!video.window) no_display(std::string("cannot open a window: ") + SDL_GetError());
    SDL_SetWindowMinimumSize(video.window, 320, 240);
    video.renderer = create_renderer(video.window);
    if (!video.renderer) no_display(std::string("cannot draw in the window: ") + SDL_GetError());
    SDL_RendererInfo info{};
    if (SDL_GetRendererInfo(video.renderer, &info) == 0) {
        sdl_stats.renderer = info.name;
        sdl_stats.vsync = (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0;
    }
    SDL_StartTextInput();
    video.redraw = true;
}

void sdl_mode_changed() {
    video.latched.held = false;  // a picture of the old mode has nothing to say
    video.redraw = true;
}

void sdl_latch_frame() {
    if (!video.window || video.latched.held) return;
    const Frame now = current_frame();
    if (now == video.presented) return;
    const ScreenModel& s = machine.screen;
    Latched& l = video.latched;
    l.held = true;
    l.frame = now;
    l.width = s.width, l.height = s.height;
    l.pixels = s.pixels;
    l.palette = s.palette;
}

void sdl_present_if_due(GameTime reached) {
    if (!video.window) return;
    if (video.presented_once && reached < refresh_boundary_after(video.last_present)) return;
    if (video.latched.held) {
        const Latched& l = video.latched;
        show(l.frame, l.width, l.height, l.pixels.data(), l.palette);
        video.latched.held = false;
    } else if (current_frame() != video.presented || video.redraw) {
        const ScreenModel& s = machine.screen;
        show(current_frame(), s.width, s.height, s.pixels.data(), s.palette);
        video.redraw = false;
    } else {
        return;
    }
    video.last_present = reached;
    video.presented_once = true;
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
