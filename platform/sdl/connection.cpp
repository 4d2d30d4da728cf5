// The window system's connection, for waiting on it directly. Apart so that
// Xlib's names stay out of every other file.
#include "platform/sdl/sdl.h"

#include <SDL_syswm.h>

int sdl_connection_fd(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11)
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11)
        return ConnectionNumber(info.info.x11.display);
#endif
    return -1;
}
