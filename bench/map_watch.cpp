// Prints when a window of the given name is first mapped on the display, in
// seconds of the monotonic clock (Python's time.monotonic), so a launcher can
// time how long a program takes to put its window up. Prints "ready" once
// it is listening.
#include <X11/Xlib.h>

#include <cstdio>
#include <cstring>
#include <ctime>

namespace {

// A window may be gone by the time we ask its name.
int ignore_errors(Display*, XErrorEvent*) { return 0; }

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: map_watch WINDOW-NAME\n");
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (!display) return 1;
    XSetErrorHandler(ignore_errors);
    XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
    XSync(display, False);
    std::puts("ready");
    std::fflush(stdout);
    for (XEvent event;;) {
        XNextEvent(display, &event);
        if (event.type != MapNotify) continue;
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        char* name = nullptr;
        const bool wanted = XFetchName(display, event.xmap.window, &name) && name && std::strcmp(name, argv[1]) == 0;
        if (name) XFree(name);
        if (wanted) {
            std::printf("%.6f\n", static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9);
            return 0;
        }
    }
}
