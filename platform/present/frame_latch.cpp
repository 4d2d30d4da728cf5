/*
 * Compares the current screen and overlay versions with those last shown and, when they differ,
 * copies the screen's size, pixels and palette. While held stays set, the first copy is kept.
 */
#include "platform/present/frame_latch.h"

#include "platform/present/overlay.h"

FrameVersions current_frame() {
    const ScreenModel& s = machine::screen;
    return {s.pixel_version, s.palette_version, s.mode_version, machine::overlay.version};
}

void hold_frame(HeldFrame& held, const FrameVersions& shown) {
    if (held.held) return;
    const FrameVersions now = current_frame();
    if (now == shown) return;
    const ScreenModel& s = machine::screen;
    held.held = true;
    held.frame = now;
    held.width = s.width, held.height = s.height;
    held.pixels = s.pixels;
    held.palette = s.palette;
}
