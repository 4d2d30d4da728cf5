// The window: a palette framebuffer shown at the shape of a 4:3 monitor.
#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "platform/machine/game_time.h"
#include "platform/present/frame_latch.h"
#include "platform/lockstep/lockstep.h"
#include "platform/present/overlay.h"
#include "platform/present/present_path.h"
#include "platform/screen/screen.h"
#include "platform/sdl/present.h"
#include "platform/sdl/stats.h"

SdlStats sdl_stats;

namespace {

constexpr int kDefaultWidth = 960, kDefaultHeight = 720;

enum class Path { Surface, Renderer };

struct Video {
    SDL_Window* window = nullptr;
    Path path = Path::Surface;
    Frame presented;                // what the window shows
    GameTime last_present = 0;
    bool presented_once = false;
    bool redraw = false;            // exposed or resized: show it again
    HeldFrame latched;
    std::uint64_t overlay_version = 0;  // the overlay last asked to be shown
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

const char* render_driver_asked() {
    const char* asked = SDL_GetHint(SDL_HINT_RENDER_DRIVER);
    return asked ? asked : "";
}

// Every present goes through here: the one place that decides what the
// window shows of a picture. A picture that cannot be made (too large a
// window, no memory) is not presented: the window keeps the last good one,
// and the game goes on.
bool show(const Picture& picture) {
    if (!sdl_window_size_allowed(video.window)) {
        sdl_shrink_window_if_too_large(video.window);
        return false;
    }
    const auto began = std::chrono::steady_clock::now();
    sdl_connection_used();
    bool shown = false;
    try {
        shown = video.path == Path::Surface ? surface_show(picture) : renderer_show(picture);
    } catch (const std::bad_alloc&) {
    }
    if (!shown) {
        // Half made: start again next time.
        if (video.path == Path::Surface)
            surface_resized();
        else
            renderer_lost_textures();
        return false;
    }
    const auto ended = std::chrono::steady_clock::now();
    const auto spent = std::chrono::duration_cast<std::chrono::nanoseconds>(ended - began).count();
    ++sdl_stats.presents;
    sdl_stats.present_ns += static_cast<std::uint64_t>(spent);
    sdl_stats.last_present_ns = static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(ended.time_since_epoch()).count());
    if (sdl_stats.present_samples.size() < SdlStats::kKeptSamples)
        sdl_stats.present_samples.push_back(static_cast<std::uint32_t>(std::min<long long>(spent, 0xFFFFFFFF)));
    video.presented = picture.frame;
    return true;
}

Picture current_picture() {
    const ScreenModel& s = machine::screen;
    // Before the game has drawn anything (an online session's room screen),
    // the overlay lies over a black picture of the game's size.
    if (s.width == 0 && lockstep_active()) {
        static const std::vector<std::uint8_t> black(320 * 200, 0);
        static const std::array<Rgb6, 256> dark{};
        return {current_frame(), 320, 200, black.data(), &dark};
    }
    return {current_frame(), s.width, s.height, s.pixels.data(), &s.palette};
}

Picture latched_picture() {
    const HeldFrame& l = video.latched;
    return {l.frame, l.width, l.height, l.pixels.data(), &l.palette};
}

}  // namespace

bool sdl_has_window() { return video.window != nullptr; }

namespace {

// "" once the window is open, else why it could not be.
std::string open_window() {
    if (video.window) return "";
    // A window surface is the window system's own memory, never a GL texture
    // that SDL makes for it (and loads a GL driver for).
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (std::string why = init_real_video(); !why.empty()) return why;
    sdl_hold_back_huge_sizes();
    sdl_stats.video_driver = SDL_GetCurrentVideoDriver();
    int width = 0, height = 0;
    window_size(width, height);
    // Hidden until the way of drawing is settled: a GL renderer makes SDL
    // put a window of its own in place of this one, and the desktop would
    // see the first window flash and go.
    video.window = SDL_CreateWindow("Strandor", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                                    SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_HIDDEN);
    if (!video.window) return std::string("cannot open a window: ") + SDL_GetError();
    sdl_set_window_icon(video.window);
    SDL_SetWindowMinimumSize(video.window, 320, 240);
    sdl_limit_window_size(video.window);
    const PresentPath choice = choose_present_path(render_driver_asked(), gpu_device_present());
    if (choice != PresentPath::WindowSurface && renderer_open(video.window, choice == PresentPath::RendererOnGpu)) {
        video.path = Path::Renderer;
    } else if (surface_open(video.window)) {
        video.path = Path::Surface;
    } else if (renderer_open(video.window, false)) {
        // Wayland and KMS give SDL no window memory of its own: draw as SDL can.
        video.path = Path::Renderer;
    } else {
        const std::string why = std::string("cannot draw in the window: ") + SDL_GetError();
        SDL_DestroyWindow(video.window);
        video.window = nullptr;
        return why;
    }
    SDL_ShowWindow(video.window);
    sdl_stats.renderer = video.path == Path::Surface ? "window surface" : renderer_name();
    sdl_stats.vsync = video.path == Path::Renderer && renderer_vsync();
    SDL_StartTextInput();
    sdl_watch_connection(video.window);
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
    // A new overlay shows now, even while game time stands still.
    if (machine::overlay.version != video.overlay_version) {
        video.overlay_version = machine::overlay.version;
        sdl_show_again();
    }
    // What could not be shown is tried again at the next refresh. Catching
    // up after a stall the game may pass several refreshes at once: each gets
    // the present it would have had in time, so that the state after a held
    // one is not skipped either.
    for (;;) {
        const GameTime at = video.presented_once ? refresh_boundary_after(video.last_present) : reached;
        if (at > reached) return;
        if (video.latched.held) {
            if (!show(latched_picture())) return;
            video.latched.held = false;
        } else if (current_frame() != video.presented || video.redraw) {
            if (!show(current_picture())) return;
            video.redraw = false;
        } else {
            return;
        }
        video.last_present = at;
        video.presented_once = true;
    }
}

void sdl_show_again() {
    video.redraw = true;
    video.presented_once = false;
}

std::optional<GameTime> sdl_present_pending_at() {
    if (!video.window) return std::nullopt;
    if (!video.presented_once) return machine::clock.now;
    if (!video.latched.held && current_frame() == video.presented && !video.redraw) return std::nullopt;
    return refresh_boundary_after(video.last_present);
}

void sdl_window_event(const SDL_WindowEvent& event) {
    switch (event.event) {
    case SDL_WINDOWEVENT_SIZE_CHANGED:
        surface_resized();
        [[fallthrough]];
    case SDL_WINDOWEVENT_EXPOSED:
    case SDL_WINDOWEVENT_RESTORED:
    case SDL_WINDOWEVENT_MAXIMIZED:
        surface_exposed();
        video.redraw = true;
        // Show it again now: a refresh boundary may not pass for a while.
        video.presented_once = false;
        break;
    default:
        break;
    }
}

void sdl_render_reset(bool device_lost) {
    if (device_lost) renderer_lost_textures();
    video.redraw = true;
    video.presented_once = false;
}

void sdl_toggle_fullscreen() {
    if (!video.window) return;
    const bool full = (SDL_GetWindowFlags(video.window) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
    SDL_SetWindowFullscreen(video.window, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    sdl_connection_used();
    video.redraw = true;
}

void sdl_close_window() {
    if (video.path == Path::Surface)
        surface_close();
    else
        renderer_close();
    if (video.window) SDL_DestroyWindow(video.window);
    video.window = nullptr;
}

SDL_Rect monitor_rect(int width, int height) {
    SDL_Rect r{0, 0, width, height};
    if (width * 3 > height * 4) {
        r.w = height * 4 / 3;
    } else {
        r.h = width * 3 / 4;
    }
    r.x = (width - r.w) / 2;
    r.y = (height - r.h) / 2;
    return r;
}
