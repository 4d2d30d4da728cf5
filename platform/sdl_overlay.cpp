// The replay overlay in the window: drawn over the presented picture, so the
// game's screen memory never holds it.
#include <algorithm>

#include "platform/sdl_internal.h"
#include "platform/watch_overlay.h"

namespace {

struct WatchTexture {
    std::vector<std::string> shown;   // what the texture says
    SDL_Renderer* renderer = nullptr; // whose texture it is
    SDL_Texture* texture = nullptr;
    int width = 0, height = 0;
};

WatchTexture overlay;

bool make_texture(SDL_Renderer* renderer, const std::vector<std::string>& lines) {
    sdl_drop_overlay();
    overlay.shown = lines;
    overlay.renderer = renderer;
    const OverlayImage image = render_overlay(lines);
    if (image.pixels.empty()) return false;
    overlay.texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, image.width,
                                        image.height);
    if (!overlay.texture) return false;
    SDL_UpdateTexture(overlay.texture, nullptr, image.pixels.data(), image.width * 4);
    SDL_SetTextureBlendMode(overlay.texture, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(overlay.texture, SDL_ScaleModeNearest);
    overlay.width = image.width, overlay.height = image.height;
    return true;
}

}  // namespace

bool sdl_overlay_changed() { return watch_overlay_lines() != overlay.shown; }

SDL_Rect sdl_draw_overlay(SDL_Renderer* renderer, const SDL_Rect& picture) {
    const std::vector<std::string> lines = watch_overlay_lines();
    if (lines.empty()) {
        if (!overlay.shown.empty()) sdl_drop_overlay();
        return {};
    }
    if ((lines != overlay.shown || renderer != overlay.renderer || !overlay.texture) &&
        !make_texture(renderer, lines))
        return {};
    // Small on the picture: a font dot is a pixel up to 360 lines of picture.
    const int scale = std::max(1, picture.h / 360);
    const int margin = 4 * scale;
    const SDL_Rect at{picture.x + margin, picture.y + picture.h - overlay.height * scale - margin,
                      overlay.width * scale, overlay.height * scale};
    SDL_RenderCopy(renderer, overlay.texture, nullptr, &at);
    return at;
}

void sdl_drop_overlay() {
    if (overlay.texture) SDL_DestroyTexture(overlay.texture);
    overlay = WatchTexture{};
}
