// The picture through an SDL renderer: a streaming texture of the screen,
// nearest to a whole multiple, then smooth to the monitor rectangle. The rows
// an overlay covers are made by our own scaler with the overlay laid over
// them, and drawn over the renderer's picture.
#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/present/overlay.h"
#include "platform/present/scaler.h"
#include "platform/sdl/present.h"

namespace {

// A renderer and the textures that carry the picture to it.
struct Canvas {
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* screen = nullptr;  // the framebuffer, one texel per pixel
    SDL_Texture* scaled = nullptr;  // integer multiple of it, nearest
    int screen_w = 0, screen_h = 0, scaled_w = 0, scaled_h = 0;
    std::array<std::uint32_t, 256> lookup{};
    std::uint64_t lookup_version = kNoVersion;
    Frame uploaded;                 // what the screen texture holds
    std::vector<std::uint32_t> converted;
};

// The overlaid rows, at the monitor rectangle's size.
struct OverlaidRows {
    Scaler scaler;
    LaidOverlay laid;
    SDL_Texture* texture = nullptr;
    int width = 0;
    RowBand rows;                   // the picture rows the texture holds
    Frame made_from;
};

struct Gpu {
    Canvas canvas;
    OverlaidRows overlaid;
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

void drop_picture_textures(Canvas& c) {
    if (c.screen) SDL_DestroyTexture(c.screen);
    if (c.scaled) SDL_DestroyTexture(c.scaled);
    c.screen = c.scaled = nullptr;
    c.screen_w = c.screen_h = c.scaled_w = c.scaled_h = 0;
    c.uploaded = Frame{};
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
    if (p.frame.pixel_version == c.uploaded.pixel_version && p.frame.palette_version == c.uploaded.palette_version)
        return;
    const std::size_t count = static_cast<std::size_t>(p.width) * static_cast<std::size_t>(p.height);
    c.converted.resize(count);
    for (std::size_t i = 0; i < count; ++i) c.converted[i] = c.lookup[p.pixels[i]];
    SDL_UpdateTexture(c.screen, nullptr, c.converted.data(), p.width * 4);
    c.uploaded = p.frame;
}

void drop_overlaid_rows(OverlaidRows& o) {
    if (o.texture) SDL_DestroyTexture(o.texture);
    o.texture = nullptr;
    o.laid = LaidOverlay{};
    o.made_from = Frame{};
}

bool any_marked(const Scaler& s, const RowBand& rows) {
    for (int y = rows.first; y < rows.first + rows.count; ++y)
        if (s.dirty_rows[static_cast<std::size_t>(y)]) return true;
    return false;
}

// Brings the overlaid rows up to date with the picture and the overlay.
// The overlay stands still far more often than the picture under it, so
// they are made again only when rows of theirs changed.
bool make_overlaid_rows(OverlaidRows& o, SDL_Renderer* renderer, const Picture& p, const SDL_Rect& rect,
                        const std::array<std::uint32_t, 256>& lookup) {
    Scaler& s = o.scaler;
    set_scaler_size(s, p.width, p.height, rect.w, rect.h);
    if (o.texture && p.frame == o.made_from && s.primed) return true;
    resample_changed_rows(s, p.pixels, lookup);
    const RowBand rows = mark_overlay_rows(machine::overlay, o.laid, s, p.width, p.height);
    if (rows.count <= 0) return false;
    bool whole = false;
    if (!o.texture || o.width != rect.w || !(o.rows == rows)) {
        if (o.texture) SDL_DestroyTexture(o.texture);
        o.texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, rect.w,
                                      rows.count);
        if (!o.texture) return false;
        o.width = rect.w, o.rows = rows;
        whole = true;
    }
    if (whole || any_marked(s, rows)) {
        void* locked = nullptr;
        int pitch = 0;
        if (SDL_LockTexture(o.texture, nullptr, &locked, &pitch) != 0) return false;
        auto* pixels = static_cast<std::uint32_t*>(locked);
        const std::ptrdiff_t step = pitch / 4;
        for (int y = 0; y < rows.count; ++y) blend_output_row(s, rows.first + y, pixels + y * step);
        compose_overlay(machine::overlay, {pixels, step, rows.first, rect.w, rect.h, p.width, p.height, 0xFF000000u},
                        rows.first, rows.count);
        SDL_UnlockTexture(o.texture);
    }
    o.made_from = p.frame;
    return true;
}

// The overlay over the picture drawn at `rect`, when there is one.
void draw_overlay(OverlaidRows& o, SDL_Renderer* renderer, const Picture& p, const SDL_Rect& rect,
                  const std::array<std::uint32_t, 256>& lookup) {
    if (!machine::overlay.shown || p.width <= 0 || p.height <= 0 || rect.w <= 0 || rect.h <= 0 ||
        !make_overlaid_rows(o, renderer, p, rect, lookup)) {
        if (o.texture) drop_overlaid_rows(o);
        return;
    }
    const SDL_Rect at{rect.x, rect.y + o.rows.first, rect.w, o.rows.count};
    SDL_RenderCopy(renderer, o.texture, nullptr, &at);
}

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

}  // namespace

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
    draw_overlay(gpu.overlaid, gpu.canvas.renderer, p, rect, gpu.canvas.lookup);
    SDL_RenderPresent(gpu.canvas.renderer);
    return true;
}

void renderer_lost_textures() {
    drop_picture_textures(gpu.canvas);
    drop_overlaid_rows(gpu.overlaid);
}

void renderer_close() {
    renderer_lost_textures();
    if (gpu.canvas.renderer) SDL_DestroyRenderer(gpu.canvas.renderer);
    gpu = Gpu{};
}

const char* renderer_name() { return gpu.info.name ? gpu.info.name : ""; }

bool renderer_vsync() { return (gpu.info.flags & SDL_RENDERER_PRESENTVSYNC) != 0; }
