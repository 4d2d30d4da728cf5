// The picture through an SDL renderer: a streaming texture of the screen,
// nearest to a whole multiple, then smooth to the monitor rectangle.
#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/sdl_present.h"

namespace {

struct Gpu {
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* screen = nullptr;  // the framebuffer, one texel per pixel
    SDL_Texture* scaled = nullptr;  // integer multiple of it, nearest
    int screen_w = 0, screen_h = 0, scaled_w = 0, scaled_h = 0;
    std::array<std::uint32_t, 256> lookup{};
    std::uint64_t lookup_version = kNoVersion;
    Frame uploaded;                 // what the screen texture holds
    std::vector<std::uint32_t> converted;
    SDL_RendererInfo info{};
};

Gpu gpu;

// Mesa's software rasterisers cost about three times what our own scaling
// into the window surface does for this picture, and they wait for no blank
// either.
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

void drop_textures() {
    if (gpu.screen) SDL_DestroyTexture(gpu.screen);
    if (gpu.scaled) SDL_DestroyTexture(gpu.scaled);
    gpu.screen = gpu.scaled = nullptr;
    gpu.screen_w = gpu.screen_h = gpu.scaled_w = gpu.scaled_h = 0;
    gpu.uploaded = Frame{};
}

bool make_textures(int width, int height, const SDL_Rect& rect) {
    if (gpu.screen && (gpu.screen_w != width || gpu.screen_h != height)) drop_textures();
    if (!gpu.screen) {
        gpu.screen = SDL_CreateTexture(gpu.renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                       width, height);
        if (!gpu.screen) return false;
        SDL_SetTextureScaleMode(gpu.screen, SDL_ScaleModeNearest);
        gpu.screen_w = width, gpu.screen_h = height;
        gpu.uploaded = Frame{};
    }
    if (!SDL_RenderTargetSupported(gpu.renderer)) return true;
    // Whole multiples per axis keep every pixel the same size; the smooth
    // pass to the monitor shape then only blends at pixel edges.
    const int sw = width * std::max(1, rect.w / width);
    const int sh = height * std::max(1, rect.h / height);
    if (gpu.scaled && (gpu.scaled_w != sw || gpu.scaled_h != sh)) {
        SDL_DestroyTexture(gpu.scaled);
        gpu.scaled = nullptr;
    }
    if (!gpu.scaled) {
        gpu.scaled = SDL_CreateTexture(gpu.renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, sw, sh);
        if (gpu.scaled) SDL_SetTextureScaleMode(gpu.scaled, SDL_ScaleModeLinear);
        gpu.scaled_w = sw, gpu.scaled_h = sh;
    }
    return true;
}

void upload(const Picture& p) {
    if (p.frame.palette_version != gpu.lookup_version) {
        for (std::size_t i = 0; i < p.palette->size(); ++i)
            gpu.lookup[i] = 0xFF000000u | rgb6_to_rgb8((*p.palette)[i]);
        gpu.lookup_version = p.frame.palette_version;
    }
    if (p.frame.pixel_version == gpu.uploaded.pixel_version &&
        p.frame.palette_version == gpu.uploaded.palette_version)
        return;
    const std::size_t count = static_cast<std::size_t>(p.width) * static_cast<std::size_t>(p.height);
    gpu.converted.resize(count);
    for (std::size_t i = 0; i < count; ++i) gpu.converted[i] = gpu.lookup[p.pixels[i]];
    SDL_UpdateTexture(gpu.screen, nullptr, gpu.converted.data(), p.width * 4);
    gpu.uploaded = p.frame;
}

void draw_scaled(const Picture& p, const SDL_Rect& rect) {
    SDL_RenderClear(gpu.renderer);
    if (!make_textures(p.width, p.height, rect)) return;
    upload(p);
    if (gpu.scaled && SDL_SetRenderTarget(gpu.renderer, gpu.scaled) == 0) {
        SDL_RenderCopy(gpu.renderer, gpu.screen, nullptr, nullptr);
        SDL_SetRenderTarget(gpu.renderer, nullptr);
        SDL_RenderCopy(gpu.renderer, gpu.scaled, nullptr, &rect);
    } else {
        SDL_RenderCopy(gpu.renderer, gpu.screen, nullptr, &rect);
    }
}

}  // namespace

bool renderer_open(SDL_Window* window, bool only_gpu) {
    // Any renderer that waits for the vertical blank does not tear.
    gpu.renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_PRESENTVSYNC);
    if (!gpu.renderer || SDL_GetRendererInfo(gpu.renderer, &gpu.info) != 0) {
        renderer_close();
        return false;
    }
    // SDL's own software renderer would copy the whole window on every
    // present; the surface path does its job for less.
    const bool sdl_software = (gpu.info.flags & SDL_RENDERER_SOFTWARE) != 0;
    if (sdl_software || (only_gpu && gl_renders_in_software(gpu.renderer))) {
        renderer_close();
        return false;
    }
    return true;
}

void renderer_show(const Picture& p) {
    SDL_SetRenderDrawColor(gpu.renderer, 0, 0, 0, 255);
    int ow = 0, oh = 0;
    SDL_GetRendererOutputSize(gpu.renderer, &ow, &oh);
    const SDL_Rect rect = monitor_rect(ow, oh);
    if (p.width <= 0 || p.height <= 0 || rect.w <= 0 || rect.h <= 0)
        SDL_RenderClear(gpu.renderer);
    else
        draw_scaled(p, rect);
    SDL_RenderPresent(gpu.renderer);
}

void renderer_lost_textures() { drop_textures(); }

void renderer_close() {
    drop_textures();
    if (gpu.renderer) SDL_DestroyRenderer(gpu.renderer);
    gpu.renderer = nullptr;
    gpu.lookup_version = kNoVersion;
}

const char* renderer_name() { return gpu.info.name ? gpu.info.name : ""; }

bool renderer_vsync() { return (gpu.info.flags & SDL_RENDERER_PRESENTVSYNC) != 0; }
