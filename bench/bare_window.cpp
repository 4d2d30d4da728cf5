// The least an SDL program with a window costs here: it opens one the game's
// size, keeps it black and waits for events. bench/game_window.py measures
// the game beside it.
#define SDL_MAIN_HANDLED
#include <SDL.h>

int main() {
    // The window system's own memory, as the game uses it without a GPU.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) return 1;
    SDL_Window* window = SDL_CreateWindow("Bare SDL window", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                          960, 720, SDL_WINDOW_RESIZABLE);
    if (!window) return 1;
    bool draw = true;
    for (SDL_Event event;;) {
        if (draw) {
            if (SDL_Surface* surface = SDL_GetWindowSurface(window)) {
                SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
                SDL_UpdateWindowSurface(window);
            }
            draw = false;
        }
        if (!SDL_WaitEvent(&event) || event.type == SDL_QUIT) break;
        if (event.type == SDL_WINDOWEVENT &&
            (event.window.event == SDL_WINDOWEVENT_EXPOSED || event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED))
            draw = true;
    }
    SDL_Quit();
}
