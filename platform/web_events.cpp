// Key events from the page, called while the game waits (the only time the
// page runs): into the type-ahead, as the window's event pump does.
#include <emscripten.h>

#include "platform/dom_keys.h"
#include "platform/web_internal.h"

// Modifier bits as the page packs them.
constexpr int kAlt = 1, kCtrl = 2, kMeta = 4, kAltGraph = 8;

// Returns 0 when the browser may act on the key, 1 when it must not, 2 when
// the page is to toggle fullscreen.
extern "C" EMSCRIPTEN_KEEPALIVE int web_key_down(const char* key, const char* code, int modifiers) {
    DomKeyEvent event;
    event.key = key;
    event.code = code;
    event.alt = modifiers & kAlt;
    event.ctrl = modifiers & kCtrl;
    event.meta = modifiers & kMeta;
    event.alt_graph = modifiers & kAltGraph;
    DomKey pressed = translate_dom_key(event);
    switch (pressed.use) {
    case DomKeyUse::Key: push_key(std::move(pressed.key)); return 1;
    case DomKeyUse::KeyAndBrowser: push_key(std::move(pressed.key)); return 0;
    case DomKeyUse::Fullscreen: return 2;
    case DomKeyUse::Ignored: return 0;
    }
    return 0;
}
