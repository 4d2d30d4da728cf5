// The page's canvas: the palette framebuffer at the shape of a 4:3 monitor,
// made by the window's own scaler (nearest to a whole multiple, then smooth)
// and handed over in bands of changed rows on the browser's animation frames,
// which the page asks for only when there is something to draw.
// The overlay joins the scaled picture here, never the game's screen.
#include <emscripten.h>

#include "platform/present/frame_latch.h"
#include "platform/present/overlay.h"
#include "platform/present/scaler.h"
#include "platform/screen/screen.h"
#include "platform/web/web.h"

namespace {

struct Video {
    FrameVersions presented;   // what the canvas shows
    FrameVersions scaled;      // what `picture` holds
    bool redraw = true;        // the canvas was cleared or resized
    HeldFrame latched;
    Scaler scaler;
    int canvas_w = 0, canvas_h = 0;
    std::vector<std::uint32_t> picture;  // canvas_w * canvas_h, bytes R, G, B, A
    std::array<std::uint32_t, 256> lookup{};
    std::uint64_t lookup_version = FrameVersions::kNothing;
    LaidOverlay laid;
    std::uint64_t presents = 0;
};

Video video;

EM_JS(void, page_put_rows, (const std::uint32_t* picture, int width, int height, int x, int y, int columns, int rows), {
    Module.strandor.putRows(picture, width, height, x, y, columns, rows);
});
EM_JS(void, page_clear_canvas, (), { Module.strandor.clearCanvas(); });

void make_lookup(const std::array<Rgb6, 256>& palette, std::uint64_t version) {
    if (version == video.lookup_version) return;
    for (std::size_t i = 0; i < palette.size(); ++i) {
        const std::uint32_t rgb = rgb6_to_rgb8(palette[i]);
        video.lookup[i] = 0xFF000000u | (rgb & 0x0000FF00u) | ((rgb >> 16) & 0xFFu) | ((rgb & 0xFFu) << 16);
    }
    video.lookup_version = version;
}

// Only the columns that changed, unless the overlay is on the rows: it is
// laid over whole rows.
void put_dirty_rows(int screen_w, int screen_h, bool whole_rows) {
    const Scaler& s = video.scaler;
    const int height = s.rows.output, width = s.columns.output;
    const ColumnSpan span = whole_rows ? ColumnSpan{0, width} : dirty_column_span(s);
    // Bytes R, G, B, A: the alpha byte is the top one.
    const OverlayTarget target{video.picture.data(), width, 0, width, height, screen_w, screen_h, 0xFF000000u};
    for (int y = 0; y < height;) {
        if (!s.dirty_rows[static_cast<std::size_t>(y)]) {
            ++y;
            continue;
        }
        int end = y;
        for (; end < height && s.dirty_rows[static_cast<std::size_t>(end)]; ++end)
            blend_output_span(s, end, span, video.picture.data() + static_cast<std::size_t>(end) * static_cast<std::size_t>(width));
        compose_overlay(machine::overlay, target, y, end - y);
        page_put_rows(video.picture.data(), width, height, span.first, y, span.count, end - y);
        y = end;
    }
}

void show(const FrameVersions& frame, int width, int height, const std::uint8_t* pixels,
          const std::array<Rgb6, 256>& palette) {
    ++video.presents;
    video.presented = frame;
    if (width <= 0 || height <= 0 || video.canvas_w <= 0 || video.canvas_h <= 0) {
        page_clear_canvas();
        video.scaled = FrameVersions{};
        return;
    }
    make_lookup(palette, frame.palette_version);
    set_scaler_size(video.scaler, width, height, video.canvas_w, video.canvas_h);
    video.picture.resize(static_cast<std::size_t>(video.canvas_w) * static_cast<std::size_t>(video.canvas_h));
    if (video.redraw) forget_scaled_picture(video.scaler);
    video.redraw = false;
    if (frame == video.scaled && video.scaler.primed) return;
    resample_changed_rows(video.scaler, pixels, video.lookup);
    const std::uint64_t laid = video.laid.version;
    mark_overlay_rows(machine::overlay, video.laid, video.scaler, width, height);
    put_dirty_rows(width, height, machine::overlay.shown || video.laid.version != laid);
    video.scaled = frame;
}

}  // namespace

void web_mode_changed() {
    video.latched.held = false;  // a picture of the old mode has nothing to say
}

void web_latch_frame() { hold_frame(video.latched, video.presented); }

bool web_present_pending() { return video.latched.held || video.redraw || current_frame() != video.presented; }

// Called by the page on an animation frame with the canvas's size in device
// pixels; does nothing when nothing changed. Returns whether to ask for the
// next frame too: something is left to show (the state held across a tone
// wait went first), or this frame showed a change and more are likely. A
// frame asked for again and again costs the browser less than one asked for
// afresh each time.
extern "C" EMSCRIPTEN_KEEPALIVE int web_frame(int canvas_w, int canvas_h) {
    if (canvas_w != video.canvas_w || canvas_h != video.canvas_h) {
        video.canvas_w = canvas_w, video.canvas_h = canvas_h;
        video.redraw = true;
    }
    const std::uint64_t presents = video.presents;
    if (video.latched.held) {
        const HeldFrame& l = video.latched;
        show(l.frame, l.width, l.height, l.pixels.data(), l.palette);
        video.latched.held = false;
    } else if (current_frame() != video.presented || video.redraw) {
        const ScreenModel& s = machine::screen;
        show(current_frame(), s.width, s.height, s.pixels.data(), s.palette);
    }
    return video.presents != presents || web_present_pending() ? 1 : 0;
}

extern "C" EMSCRIPTEN_KEEPALIVE double web_presents() { return static_cast<double>(video.presents); }
