// The picture through an SDL renderer: a streaming texture of the screen,
// nearest to a whole multiple, then smooth to the monitor rectangle.
#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/overlay.h"
#include "platform/sdl_present.h"

namespace {

struct Gpu {
    Canvas canvas;
    SDL_RendererInfo info{};
};

Gpu gpu;

// Mesa's software rasterisers cost some thirty times what our own scaling
// into the window surface does for this picture (a whole core in the main
// menu), and they wait for no blank either.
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

bool make_textures(Canvas& c, int width, int height, const SDL_Rect& rect) {
    if (c.screen && (c.screen_w != width || c.screen_h != height)) drop_picture_textures(c);
    if (!c.screen) {
        c.screen = SDL_CreateTexture(c.renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, width,
                                     height);
        if (!c.screen) return false;
        SDL_SetTextureScaleMode(c.screen, SDL_ScaleModeNearest);
        c.screen_w = width, c.screen_h = height;
        c.uploaded = Frame{};
    }
    if (!SDL_RenderTargetSupported(c.renderer)) return true;
    // Whole multiples per axis keep every pixel the same size; the smooth
    // pass to the monitor shape then only blends at pixel edges.
    const int sw = width * std::max(1, rect.w / width);
    const int sh = height * std::max(1, rect.h / height);
    if (c.scaled && (c.scaled_w != sw || c.scaled_h != sh)) {
        SDL_DestroyTexture(c.scaled);
        c.scaled = nullptr;
    }
    if (!c.scaled) {
        c.scaled = SDL_CreateTexture(c.renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, sw, sh);
        if (c.scaled) SDL_SetTextureScaleMode(c.scaled, SDL_ScaleModeLinear);
        c.scaled_w = sw, c.scaled_h = sh;
    }
    return true;
}

void upload(Canvas& c, const Picture& p) {
    if (p.frame.palette_version != c.lookup_version) {
        for (std::size_t i = 0; i < p.palette->size(); ++i)
            c.lookup[i] = 0xFF000000u | rgb6_to_rgb8((*p.palette)[i]);
        c.lookup_version = p.frame.palette_version;
    }
    if (p.frame.pixel_version == c.uploaded.pixel_version && p.frame.palette_version == c.uploaded.palette_version &&
        p.frame.overlay_version == c.uploaded.overlay_version)
        return;
    const std::size_t count = static_cast<std::size_t>(p.width) * static_cast<std::size_t>(p.height);
    c.converted.resize(count);
    for (std::size_t i = 0; i < count; ++i) c.converted[i] = c.lookup[p.pixels[i]];
    // The one place the overlay joins the picture, never the game's screen.
    compose_overlay(machine.overlay, c.converted.data(), p.width, p.height);
    SDL_UpdateTexture(c.screen, nullptr, c.converted.data(), p.width * 4);
    c.uploaded = p.frame;
}

}  // namespace

bool draw_picture(Canvas& c, const Picture& p, const SDL_Rect& rect) {
    SDL_SetRenderDrawColor(c.renderer, 0, 0, 0, 255);
    SDL_RenderClear(c.renderer);
    if (p.width <= 0 || p.height <= 0 || rect.w <= 0 || rect.h <= 0) return true;
    if (!make_textures(c, p.width, p.height, rect)) return false;
    upload(c, p);
    if (c.scaled && SDL_SetRenderTarget(c.renderer, c.scaled) == 0) {
        SDL_RenderCopy(c.renderer, c.screen, nullptr, nullptr);
        SDL_SetRenderTarget(c.renderer, nullptr);
        SDL_RenderCopy(c.renderer, c.scaled, nullptr, &rect);
    } else {
        SDL_RenderCopy(c.renderer, c.screen, nullptr, &rect);
    }
    return true;
}

void drop_picture_textures(Canvas& c) {
    if (c.screen) SDL_DestroyTexture(c.screen);
    if (c.scaled) SDL_DestroyTexture(c.scaled);
    c.screen = c.scaled = nullptr;
    c.screen_w = c.screen_h = c.scaled_w = c.scaled_h = 0;
    c.uploaded = Frame{};
    sdl_drop_overlay();
}

bool renderer_open(SDL_Window* window, bool only_gpu) {
    // Any renderer that waits for the vertical blank does not tear.
    gpu.canvas.renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_PRESENTVSYNC);
    if (!gpu.canvas.renderer || SDL_GetRendererInfo(gpu.canvas.renderer, &gpu.info) != 0) {
        renderer_close();
        return false;
    }
    // SDL's own software renderer would copy the whole window on every
    // present; the surface path does its job for less.
    const bool sdl_software = (gpu.info.flags & SDL_RENDERER_SOFTWARE) != 0;
    if (sdl_software || (only_gpu && gl_renders_in_software(gpu.canvas.renderer))) {
        renderer_close();
        return false;
    }
    return true;
}

bool renderer_show(const Picture& p) {
    int ow = 0, oh = 0;
    SDL_GetRendererOutputSize(gpu.canvas.renderer, &ow, &oh);
    const SDL_Rect rect = monitor_rect(ow, oh);
    if (!draw_picture(gpu.canvas, p, rect)) return false;
    sdl_draw_overlay(gpu.canvas.renderer, rect);
    SDL_RenderPresent(gpu.canvas.renderer);
    return true;
}

void renderer_lost_textures() { drop_picture_textures(gpu.canvas); }

void renderer_close() {
    drop_picture_textures(gpu.canvas);
    if (gpu.canvas.renderer) SDL_DestroyRenderer(gpu.canvas.renderer);
    gpu = Gpu{};
}

const char* renderer_name() { return gpu.info.name ? gpu.info.name : ""; }

bool renderer_vsync() { return (gpu.info.flags & SDL_RENDERER_PRESENTVSYNC) != 0; }
