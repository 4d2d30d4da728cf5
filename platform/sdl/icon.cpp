// The window's own icon: the same picture the desktop shows for the game.
#include "platform/sdl/sdl.h"
#include "platform/sdl/window_icon.h"

void sdl_set_window_icon(SDL_Window* window) {
    SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(
        const_cast<std::uint8_t*>(window_icon.rgb), window_icon.side, window_icon.side, 24, window_icon.side * 3,
        SDL_PIXELFORMAT_RGB24);
    if (!icon) return;  // the game plays as well without one
    SDL_SetWindowIcon(window, icon);
    SDL_FreeSurface(icon);
}
