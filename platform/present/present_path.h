// How the window shows its picture, chosen before anything is drawn: a GL
// driver that would only render on the CPU costs tens of megabytes once
// loaded and stays mapped after it is let go, so it is never loaded to find
// out.
#pragma once

#include <string>
#include <string_view>

enum class PresentPath {
    WindowSurface,   // the picture written straight into the window's own memory
    Renderer,        // the renderer the user named, as it is
    RendererOnGpu,   // any renderer, kept only when it draws on a GPU
};

// A GPU that a renderer could use: a DRM node under dev/dri, or the device
// of a driver that brings its own GL (dev/nvidia0 and on).
bool gpu_device_present(const std::string& dev = "/dev");

// render_driver: what the user asked for (SDL_RENDER_DRIVER), empty for nothing.
PresentPath choose_present_path(std::string_view render_driver, bool gpu_device);
