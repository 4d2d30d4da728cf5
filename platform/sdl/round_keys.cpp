// The window's share of keys by place and the pause: a place is named as
// SDL names a key's place on a US keyboard, whatever the layout.
#include "platform/input/input.h"
#include "platform/input/key_press.h"
#include "platform/lockstep/lockstep.h"
#include "platform/sdl/sdl.h"

namespace {

struct RoundKeys {
    bool text_taken = false;  // the text event of the press just dealt with follows
};

RoundKeys round_keys;

// What a US keyboard types unshifted at the place, 0 for places that type nothing.
char us_place(SDL_Scancode code) {
    if (code >= SDL_SCANCODE_A && code <= SDL_SCANCODE_Z) return static_cast<char>('a' + (code - SDL_SCANCODE_A));
    if (code >= SDL_SCANCODE_1 && code <= SDL_SCANCODE_9) return static_cast<char>('1' + (code - SDL_SCANCODE_1));
    switch (code) {
    case SDL_SCANCODE_0: return '0';
    case SDL_SCANCODE_MINUS: return '-';
    case SDL_SCANCODE_EQUALS: return '=';
    case SDL_SCANCODE_LEFTBRACKET: return '[';
    case SDL_SCANCODE_RIGHTBRACKET: return ']';
    // The ISO key beside Enter stands where the US keyboard has its backslash.
    case SDL_SCANCODE_BACKSLASH: case SDL_SCANCODE_NONUSHASH: return '\\';
    case SDL_SCANCODE_SEMICOLON: return ';';
    case SDL_SCANCODE_APOSTROPHE: return '\'';
    case SDL_SCANCODE_GRAVE: return '`';
    case SDL_SCANCODE_COMMA: return ',';
    case SDL_SCANCODE_PERIOD: return '.';
    case SDL_SCANCODE_SLASH: return '/';
    default: return 0;
    }
}

bool is_modifier(SDL_Keycode key) {
    switch (key) {
    case SDLK_LSHIFT: case SDLK_RSHIFT: case SDLK_LCTRL: case SDLK_RCTRL: case SDLK_LALT: case SDLK_RALT:
    case SDLK_LGUI: case SDLK_RGUI: case SDLK_MODE: case SDLK_CAPSLOCK: case SDLK_NUMLOCKCLEAR:
    case SDLK_SCROLLLOCK:
        return true;
    default:
        return false;
    }
}

}  // namespace

bool sdl_round_key_down(const RoundKeyPress& press) {
    KeyPress key;
    key.place = us_place(press.place);
    key.shift = (press.mod & KMOD_SHIFT) != 0;
    key.chord = (press.mod & (KMOD_CTRL | KMOD_ALT | KMOD_GUI | KMOD_MODE)) != 0;
    key.pause = press.key == SDLK_PAUSE;
    // Modifiers stay out: a window that gets the focus back by Alt+Tab sees Alt go down.
    key.resumes = !press.repeat && !is_modifier(press.key);
    // The typed key comes apart, as a text event: taken here, it is dropped there.
    const KeyTaken taken = press_key(key);
    round_keys.text_taken = taken == KeyTaken::Resumed || taken == KeyTaken::Steered;
    return taken != KeyTaken::No;
}

bool sdl_text_taken() {
    const bool taken = round_keys.text_taken || machine::input.held;
    round_keys.text_taken = false;
    return taken;
}

void sdl_round_window_event(const SDL_WindowEvent& event) {
    if (event.event == SDL_WINDOWEVENT_FOCUS_LOST || event.event == SDL_WINDOWEVENT_MINIMIZED) {
        // An online session plays on: the others are not held by one window.
        if (!lockstep_active()) hold_round();
    }
}
