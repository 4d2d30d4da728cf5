// The picture written by us into the window's own memory (an X shared-memory
// image, say) and sent to the window system only where rows changed: no GL,
// no renderer, no whole-window copy per present. An overlay is laid over the
// rows as they are written, so it is sent only where it changed too.
#include <algorithm>
#include <vector>

#include "platform/present/overlay.h"
#include "platform/present/scaler.h"
#include "platform/sdl/present.h"
#include "platform/sdl/stats.h"

namespace {

struct Surface {
    SDL_Window* window = nullptr;
    SDL_Surface* target = nullptr;   // the window surface as last written
    int target_w = 0, target_h = 0;
    bool rewrite = true;             // everything, bars included, on the next present
    bool resend = false;             // the window system needs it all again
    // For window layouts the scaler cannot write, rows go through here.
    SDL_Surface* staging = nullptr;
    SDL_Rect rect{};                 // the monitor rectangle in the window
    std::array<std::uint32_t, 256> lookup{};
    std::uint64_t lookup_version = kNoVersion;
    Frame written;                   // what the surface holds
    Scaler scaler;
    std::vector<RowBand> bands;
    std::vector<SDL_Rect> rects;
    LaidOverlay laid;
};

Surface out;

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

void drop_staging() {
    if (out.staging) SDL_FreeSurface(out.staging);
    out.staging = nullptr;
}

// The scaler's picture no longer matches the surface: all of it again.
void forget_written() {
    out.written = Frame{};
    forget_scaled_picture(out.scaler);
}

// A new window surface: bars black, and the picture written afresh.
bool start_over(SDL_Surface* surface) {
    out.target = surface;
    out.target_w = surface->w, out.target_h = surface->h;
    out.rect = monitor_rect(surface->w, surface->h);
    drop_staging();
    if (!byte_channels(surface->format->format) && out.rect.w > 0 && out.rect.h > 0) {
        out.staging = SDL_CreateRGBSurfaceWithFormat(0, out.rect.w, out.rect.h, 32, SDL_PIXELFORMAT_ARGB8888);
        if (!out.staging) return false;
        SDL_SetSurfaceBlendMode(out.staging, SDL_BLENDMODE_NONE);
    }
    SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
    out.lookup_version = kNoVersion;
    forget_written();
    out.rewrite = false;
    out.resend = true;
    return true;
}

void map_palette(const Picture& p, const SDL_PixelFormat* format) {
    if (p.frame.palette_version == out.lookup_version) return;
    for (std::size_t i = 0; i < p.palette->size(); ++i) {
        const std::uint32_t rgb = rgb6_to_rgb8((*p.palette)[i]);
        out.lookup[i] = SDL_MapRGBA(format, static_cast<Uint8>(rgb >> 16), static_cast<Uint8>(rgb >> 8),
                                    static_cast<Uint8>(rgb), 255);
    }
    out.lookup_version = p.frame.palette_version;
}

// Writes the bands of rows the scaler marked into the surface, with the
// overlay laid over them.
void write_bands(const Picture& p) {
    const Scaler& s = out.scaler;
    SDL_Surface* into = out.staging ? out.staging : out.target;
    const int x = out.staging ? 0 : out.rect.x, y = out.staging ? 0 : out.rect.y;
    const bool locked = SDL_MUSTLOCK(into) && SDL_LockSurface(into) == 0;
    auto* base = static_cast<std::uint8_t*>(into->pixels) + static_cast<std::ptrdiff_t>(y) * into->pitch + x * 4;
    const OverlayTarget target{reinterpret_cast<std::uint32_t*>(base), into->pitch / 4, 0, out.rect.w, out.rect.h,
                               p.width, p.height, into->format->Amask};
    for (const RowBand& band : out.bands) {
        for (int row = band.first; row < band.first + band.count; ++row)
            blend_output_row(s, row, target.pixels + static_cast<std::ptrdiff_t>(row) * target.pitch);
        compose_overlay(machine::overlay, target, band.first, band.count);
    }
    if (locked) SDL_UnlockSurface(into);
}

// Copies picture rows from the staging surface into the window surface.
void blit_rows(const RowBand& band) {
    if (!out.staging) return;
    SDL_Rect from{0, band.first, out.rect.w, band.count};
    SDL_Rect to{out.rect.x, out.rect.y + band.first, out.rect.w, band.count};
    SDL_BlitSurface(out.staging, &from, out.target, &to);
}

// Brings the surface up to date with the picture and the overlay, and notes
// the bands of rows that changed.
void write_picture(const Picture& p) {
    map_palette(p, (out.staging ? out.staging : out.target)->format);
    set_scaler_size(out.scaler, p.width, p.height, out.rect.w, out.rect.h);
    if (p.frame == out.written && out.scaler.primed) return;
    resample_changed_rows(out.scaler, p.pixels, out.lookup);
    mark_overlay_rows(machine::overlay, out.laid, out.scaler, p.width, p.height);
    dirty_row_bands(out.scaler, out.bands);
    write_bands(p);
    for (const RowBand& band : out.bands) blit_rows(band);
    out.written = p.frame;
}

bool send() {
    bool sent = true;
    if (out.resend) {
        sent = SDL_UpdateWindowSurface(out.window) == 0;
        sdl_stats.rows_sent += static_cast<std::uint64_t>(out.target_h);
    } else if (!out.bands.empty()) {
        out.rects.clear();
        for (const RowBand& band : out.bands) {
            out.rects.push_back({out.rect.x, out.rect.y + band.first, out.rect.w, band.count});
            sdl_stats.rows_sent += static_cast<std::uint64_t>(band.count);
        }
        sent = SDL_UpdateWindowSurfaceRects(out.window, out.rects.data(), static_cast<int>(out.rects.size())) == 0;
    }
    // What the window system holds is unknown after a failed send.
    out.resend = !sent;
    return sent;
}

}  // namespace

bool surface_open(SDL_Window* window) {
    out.window = window;
    out.rewrite = true;
    if (SDL_GetWindowSurface(window)) return true;
    out.window = nullptr;
    return false;
}

bool surface_show(const Picture& p) {
    SDL_Surface* surface = SDL_GetWindowSurface(out.window);
    if (!surface) return false;
    out.bands.clear();
    if (out.rewrite || surface != out.target || surface->w != out.target_w || surface->h != out.target_h)
        if (!start_over(surface)) return false;
    const bool picture = p.width > 0 && p.height > 0 && out.rect.w > 0 && out.rect.h > 0;
    if (picture) {
        write_picture(p);
    } else if (!(p.frame == out.written)) {
        // No picture (the text mode at exit): black where it was.
        SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
        forget_written();
        out.written = p.frame;
        out.resend = true;
    }
    return send();
}

void surface_resized() { out.rewrite = true; }

void surface_exposed() { out.resend = true; }

void surface_close() {
    drop_staging();
    // The window surface belongs to the window.
    out = Surface{};
}
