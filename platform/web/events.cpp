// Key events from the page, called while the game waits (the only time the
// page runs): into the type-ahead, as the window's event pump does, with the
// turn keys by place and the pause of a round.
#include <emscripten.h>

#include "platform/web/dom/keys.h"
#include "platform/web/web.h"

namespace {

// Modifier bits as the page packs them.
constexpr int kAlt = 1, kCtrl = 2, kMeta = 4, kAltGraph = 8, kShift = 16, kRepeat = 32;

// The page writes the event's key and code here (UTF-8, NUL-terminated):
// a call that needs no allocation is safe while the game is suspended.
constexpr int kFieldBytes = 64;
char key_field[kFieldBytes], code_field[kFieldBytes];

}  // namespace

extern "C" EMSCRIPTEN_KEEPALIVE char* web_key_field() { return key_field; }
extern "C" EMSCRIPTEN_KEEPALIVE char* web_code_field() { return code_field; }
extern "C" EMSCRIPTEN_KEEPALIVE int web_field_bytes() { return kFieldBytes; }

// For the key and code in the fields: 0 when the browser may act on the key,
// 1 when it must not, 2 when the page is to toggle fullscreen.
extern "C" EMSCRIPTEN_KEEPALIVE int web_key_down(int modifiers) {
    key_field[kFieldBytes - 1] = code_field[kFieldBytes - 1] = '\0';
    DomKeyEvent event;
    event.key = key_field;
    event.code = code_field;
    event.alt = modifiers & kAlt;
    event.ctrl = modifiers & kCtrl;
    event.meta = modifiers & kMeta;
    event.alt_graph = modifiers & kAltGraph;
    event.shift = modifiers & kShift;
    event.repeat = modifiers & kRepeat;
    switch (press_dom_key(event)) {
    case DomKeyAction::BrowserKeeps: return 0;
    case DomKeyAction::GameOnly: return 1;
    case DomKeyAction::Fullscreen: return 2;
    }
    return 0;
}
