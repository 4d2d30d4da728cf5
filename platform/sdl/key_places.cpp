// Where a pressed key is, as the X server names it. SDL's scan codes on X
// come from a table it builds once, at start: from the layout of that moment
// when it does not recognise the server's keycodes, and with keys the layout
// uses for something else moved away. The server's XKB key names (AD01 for
// the place of Q on a US keyboard) go by the keyboard alone, whatever layout
// is active, so the places are taken from them. Apart so that Xlib's names
// stay out of every other file.
#include "platform/sdl/sdl.h"

#include <SDL_syswm.h>

#if defined(SDL_VIDEO_DRIVER_X11) && defined(STRANDOR_X11)

#include <X11/XKBlib.h>

#include <algorithm>
#include <array>
#include <bitset>
#include <cstring>
#include <optional>
#include <string_view>
#include <vector>

namespace {

// The key names of the typing block, row by row, as SDL names those places.
struct NamedRow {
    std::string_view row;
    std::array<SDL_Scancode, 12> places;
};

constexpr std::array<NamedRow, 4> kNamedRows = {{
    {"AE", {SDL_SCANCODE_1, SDL_SCANCODE_2, SDL_SCANCODE_3, SDL_SCANCODE_4, SDL_SCANCODE_5, SDL_SCANCODE_6,
            SDL_SCANCODE_7, SDL_SCANCODE_8, SDL_SCANCODE_9, SDL_SCANCODE_0, SDL_SCANCODE_MINUS, SDL_SCANCODE_EQUALS}},
    {"AD", {SDL_SCANCODE_Q, SDL_SCANCODE_W, SDL_SCANCODE_E, SDL_SCANCODE_R, SDL_SCANCODE_T, SDL_SCANCODE_Y,
            SDL_SCANCODE_U, SDL_SCANCODE_I, SDL_SCANCODE_O, SDL_SCANCODE_P, SDL_SCANCODE_LEFTBRACKET,
            SDL_SCANCODE_RIGHTBRACKET}},
    // AC12 is the ISO key beside Enter where a keyboard names it apart from BKSL.
    {"AC", {SDL_SCANCODE_A, SDL_SCANCODE_S, SDL_SCANCODE_D, SDL_SCANCODE_F, SDL_SCANCODE_G, SDL_SCANCODE_H,
            SDL_SCANCODE_J, SDL_SCANCODE_K, SDL_SCANCODE_L, SDL_SCANCODE_SEMICOLON, SDL_SCANCODE_APOSTROPHE,
            SDL_SCANCODE_NONUSHASH}},
    {"AB", {SDL_SCANCODE_Z, SDL_SCANCODE_X, SDL_SCANCODE_C, SDL_SCANCODE_V, SDL_SCANCODE_B, SDL_SCANCODE_N,
            SDL_SCANCODE_M, SDL_SCANCODE_COMMA, SDL_SCANCODE_PERIOD, SDL_SCANCODE_SLASH, SDL_SCANCODE_UNKNOWN,
            SDL_SCANCODE_UNKNOWN}},
}};

// UNKNOWN for keys outside the typing block: they are no place of the game's.
SDL_Scancode place_named(std::string_view name) {
    if (name == "TLDE") return SDL_SCANCODE_GRAVE;
    if (name == "BKSL") return SDL_SCANCODE_BACKSLASH;
    if (name == "LSGT") return SDL_SCANCODE_NONUSBACKSLASH;
    if (name.size() != 4 || name[2] < '0' || name[2] > '9' || name[3] < '0' || name[3] > '9')
        return SDL_SCANCODE_UNKNOWN;
    const int column = (name[2] - '0') * 10 + (name[3] - '0');
    for (const NamedRow& r : kNamedRows)
        if (name.substr(0, 2) == r.row && column >= 1 && column <= 12) return r.places[column - 1];
    return SDL_SCANCODE_UNKNOWN;
}

// An X key press, as the server reported it.
struct XPress {
    unsigned long serial = 0;
    Time time = 0;
    unsigned keycode = 0;
    unsigned state = 0;  // the modifiers held, as X reports them
    bool repeat = false;
    bool operator==(const XPress& o) const { return serial == o.serial && time == o.time && keycode == o.keycode; }
};

struct KeyPlaces {
    Display* display = nullptr;
    bool read = false;   // the names below are the server's current ones
    bool named = false;  // the server gave names; without them SDL's scan codes stand
    std::array<SDL_Scancode, 256> by_keycode{};
    std::bitset<256> down;  // X auto-repeat is a press without a release
    // The presses waiting for SDL in this pump. The input method keeps dead
    // keys from SDL's report of window system events, but SDL still makes a
    // key event of them: that event is the oldest press not reported.
    std::vector<XPress> queued;
    std::optional<XPress> pending;  // reported, its key event not seen yet
    std::optional<SDL_Scancode> for_key_down;  // the place of the key event that comes next
};

KeyPlaces places;

void read_names() {
    places.by_keycode.fill(SDL_SCANCODE_UNKNOWN);
    places.named = false;
    places.read = true;
    XkbDescPtr keyboard = XkbGetMap(places.display, 0, XkbUseCoreKbd);
    if (!keyboard) return;
    if (XkbGetNames(places.display, XkbKeyNamesMask, keyboard) == Success && keyboard->names &&
        keyboard->names->keys) {
        for (int k = keyboard->min_key_code; k <= keyboard->max_key_code && k < 256; ++k) {
            const char* name = keyboard->names->keys[k].name;
            places.by_keycode[static_cast<std::size_t>(k)] = place_named({name, strnlen(name, XkbKeyNameLength)});
        }
        places.named = true;
    }
    XkbFreeKeyboard(keyboard, 0, True);
}

std::optional<SDL_Scancode> place_of(const XPress& press) {
    if (!places.read) read_names();
    if (!places.named) return std::nullopt;
    return places.by_keycode[press.keycode];
}

XPress press_of(const XKeyEvent& key) {
    const unsigned keycode = key.keycode & 0xff;
    return {key.serial, key.time, keycode, key.state, places.down.test(keycode)};
}

Bool note_queued_press(Display*, XEvent* event, XPointer) {
    if (event->type == KeyPress) {
        const XPress press = press_of(event->xkey);
        if (std::find(places.queued.begin(), places.queued.end(), press) == places.queued.end())
            places.queued.push_back(press);
    }
    return False;  // takes nothing off the queue
}

Uint16 modifiers_of(unsigned state) {
    Uint16 mod = 0;
    if (state & ShiftMask) mod |= KMOD_LSHIFT;
    if (state & ControlMask) mod |= KMOD_LCTRL;
    if (state & Mod1Mask) mod |= KMOD_LALT;
    if (state & Mod4Mask) mod |= KMOD_LGUI;
    if (state & Mod5Mask) mod |= KMOD_MODE;  // AltGr, the third level
    return mod;
}

// A press SDL sent no key event for: it had no scan code for the key (its
// table made from a layout that types something there it cannot name), yet
// the key stands on a place of the game's.
void press_without_key_event(const XPress& press) {
    const std::optional<SDL_Scancode> place = place_of(press);
    if (!place || *place == SDL_SCANCODE_UNKNOWN) return;
    sdl_round_key_down({*place, SDLK_UNKNOWN, modifiers_of(press.state), press.repeat});
}

void see_x_event(const XEvent& x) {
    switch (x.type) {
    case KeyPress: {
        places.pending = press_of(x.xkey);
        places.down.set(places.pending->keycode);
        // This one and any before it that the input method kept are dealt with.
        const auto at = std::find(places.queued.begin(), places.queued.end(), *places.pending);
        if (at != places.queued.end()) places.queued.erase(places.queued.begin(), at + 1);
        break;
    }
    case KeyRelease:
        places.down.reset(x.xkey.keycode & 0xff);
        break;
    case FocusIn: case FocusOut: case KeymapNotify:
        places.down.reset();  // releases elsewhere are not seen
        places.queued.clear();  // SDL makes key events of its own for keys held then
        break;
    case MappingNotify:
        places.read = false;  // maybe another keyboard: its names are read at its next press
        break;
    default:
        break;
    }
}

void flush_pending() {
    if (places.pending) press_without_key_event(*places.pending);
    places.pending.reset();
}

}  // namespace

void sdl_watch_key_places(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
    places.display = info.info.x11.display;
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
}

void sdl_key_places_pump_starts() {
    if (!places.display) return;
    XEvent unused;
    XCheckIfEvent(places.display, &unused, note_queued_press, nullptr);
}

bool sdl_key_places_see(const SDL_Event& event) {
    places.for_key_down.reset();
    if (event.type == SDL_SYSWMEVENT) {
        // SDL reports an X event just before the events it makes of it.
        flush_pending();
        if (places.display && event.syswm.msg && event.syswm.msg->subsystem == SDL_SYSWM_X11)
            see_x_event(event.syswm.msg->msg.x11.event);
        return false;
    }
    if (event.type == SDL_KEYDOWN && !places.pending && !places.queued.empty()) {
        places.pending = places.queued.front();
        places.down.set(places.pending->keycode);
        places.queued.erase(places.queued.begin());
    }
    if (event.type == SDL_KEYDOWN && places.pending) {
        places.for_key_down = place_of(*places.pending);
        places.pending.reset();
        return true;
    }
    flush_pending();
    return true;
}

void sdl_key_places_done() {
    flush_pending();
    places.queued.clear();
}

SDL_Scancode sdl_key_place(const SDL_KeyboardEvent& event) {
    return places.for_key_down.value_or(event.keysym.scancode);
}

#else

// Elsewhere SDL's scan codes are the keyboard's own.
void sdl_watch_key_places(SDL_Window*) {}
void sdl_key_places_pump_starts() {}
bool sdl_key_places_see(const SDL_Event&) { return true; }
void sdl_key_places_done() {}
SDL_Scancode sdl_key_place(const SDL_KeyboardEvent& event) { return event.keysym.scancode; }

#endif
