// Window events to keys: typed characters as the layout gives them, named
// and extended keys as the PC keyboard reports them.
#include <poll.h>

#include <chrono>
#include <ctime>
#include <string>
#include <thread>

#include "platform/input/input.h"
#include "platform/input/key_press.h"
#include "platform/input/pc_scan_codes.h"
#include "platform/machine/ends.h"
#include "platform/sdl/sdl.h"
#include "platform/sdl/stats.h"

namespace {

// Waiting on the X connection ourselves: SDL's own wait pumps three times
// around every sleep, which on a still screen costs more than the sleep.
struct Connection {
    int fd = -1;
    int also = -1;  // another descriptor whose readiness ends a wait (an online link), or -1
    bool drained = false;  // nothing read off it that the pump has not taken
    std::chrono::steady_clock::time_point last_pump;
};

constexpr auto kLookForPadsEvery = std::chrono::milliseconds(250);

Connection connection;

std::string extended(int scan_code) { return std::string{'\0', static_cast<char>(scan_code)}; }

int extended_code(SDL_Keycode key, Uint16 modifiers) {
    switch (key) {
    case SDLK_UP: return 72;
    case SDLK_DOWN: return 80;
    case SDLK_LEFT: return 75;
    case SDLK_RIGHT: return 77;
    case SDLK_HOME: return 71;
    case SDLK_END: return 79;
    case SDLK_PAGEUP: return 73;
    case SDLK_PAGEDOWN: return 81;
    case SDLK_INSERT: return 82;
    case SDLK_DELETE: return 83;
    case SDLK_F11: return 133;
    case SDLK_F12: return 134;
    default: break;
    }
    if (key >= SDLK_F1 && key <= SDLK_F10) return 59 + static_cast<int>(key - SDLK_F1);
    // With Num Lock off the keypad is a second set of cursor keys; with it
    // on, its digits arrive as text.
    if (!(modifiers & KMOD_NUM)) {
        switch (key) {
        case SDLK_KP_8: return 72;
        case SDLK_KP_2: return 80;
        case SDLK_KP_4: return 75;
        case SDLK_KP_6: return 77;
        case SDLK_KP_7: return 71;
        case SDLK_KP_1: return 79;
        case SDLK_KP_9: return 73;
        case SDLK_KP_3: return 81;
        case SDLK_KP_0: return 82;
        case SDLK_KP_PERIOD: return 83;
        default: break;
        }
    }
    return 0;
}

// The letter or digit on the key's place on a US keyboard, or 0.
char key_place(SDL_Scancode code) {
    if (code >= SDL_SCANCODE_A && code <= SDL_SCANCODE_Z) return static_cast<char>('a' + (code - SDL_SCANCODE_A));
    if (code >= SDL_SCANCODE_1 && code <= SDL_SCANCODE_9) return static_cast<char>('1' + (code - SDL_SCANCODE_1));
    return code == SDL_SCANCODE_0 ? '0' : '\0';
}

// With Alt, Ctrl or Super held the PC types no character, so the text event
// SDL sends right after such a key is dropped; only what AltGr makes is kept.
// Alt with a letter or digit is an extended key.
void modified_key_down(const SDL_KeyboardEvent& event, SDL_Scancode place) {
    const Uint16 mod = event.keysym.mod;
    SDL_Event next;
    const bool text_follows = SDL_PeepEvents(&next, 1, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 1 &&
                              next.type == SDL_TEXTINPUT;
    if (text_follows) {
        const auto plain = static_cast<char32_t>(event.keysym.sym);
        if ((mod & KMOD_RALT) && typed_with_alt_gr(plain, next.text.text)) return;
        SDL_PeepEvents(&next, 1, SDL_GETEVENT, SDL_TEXTINPUT, SDL_TEXTINPUT);
    }
    const HeldModifiers held{(mod & KMOD_ALT) != 0, (mod & KMOD_CTRL) != 0, (mod & KMOD_GUI) != 0};
    const std::string key = modified_key(key_place(place), held);
    if (!key.empty()) push_key(key);
}

// Auto-repeat arrives as more key-down events, so a held key fills the
// type-ahead as it did on the original keyboard.
void key_down(const SDL_KeyboardEvent& event) {
    const SDL_Scancode place = sdl_key_place(event);
    const SDL_Keycode key = event.keysym.sym;
    const bool enter = key == SDLK_RETURN || key == SDLK_KP_ENTER;
    if (enter && (event.keysym.mod & KMOD_ALT)) {
        if (!event.repeat) sdl_toggle_fullscreen();
        return;
    }
    if (sdl_round_key_down({place, key, event.keysym.mod, event.repeat != 0})) return;
    if (event.keysym.mod & (KMOD_ALT | KMOD_CTRL | KMOD_GUI)) modified_key_down(event, place);
    if (enter) return push_key("\r");
    if (key == SDLK_ESCAPE) return push_key("\x1b");
    if (key == SDLK_BACKSPACE) return push_key("\b");
    if (key == SDLK_TAB) return push_key("\t");
    if (const int code = extended_code(key, event.keysym.mod)) push_key(extended(code));
}

void text_typed(const char* text) {
    if (sdl_text_taken()) return;
    for (const char* c = text; *c; ++c) {
        const auto byte = static_cast<unsigned char>(*c);
        if (byte >= 32 && byte <= 126) type_key(std::string(1, *c));
    }
}

void handle_event(const SDL_Event& event) {
    switch (event.type) {
    case SDL_QUIT:
        end_on_request();
    case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_CLOSE) end_on_request();
        sdl_window_event(event.window);
        sdl_round_window_event(event.window);
        break;
    case SDL_KEYDOWN:
        key_down(event.key);
        break;
    case SDL_TEXTINPUT:
        text_typed(event.text.text);
        break;
    case SDL_CONTROLLERDEVICEADDED:
    case SDL_CONTROLLERDEVICEREMOVED:
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
    case SDL_CONTROLLERAXISMOTION:
        sdl_pad_event(event);
        break;
    case SDL_RENDER_TARGETS_RESET:
        sdl_render_reset(false);
        break;
    case SDL_RENDER_DEVICE_RESET:
        sdl_render_reset(true);
        break;
    default:
        break;
    }
}

void note_key_time(std::size_t waiting) {
    if (machine::keys.size() != waiting)
        sdl_stats.last_key_ns = static_cast<std::uint64_t>(
            std::chrono::duration_cast<std::chrono::nanoseconds>(
                std::chrono::steady_clock::now().time_since_epoch()).count());
}

// Where SDL gives us no connection (Wayland, KMS): its own wait, which
// counts in whole milliseconds and leaves what woke it for the pump.
void wait_through_sdl(std::chrono::nanoseconds timeout) {
    const auto whole_ms = std::chrono::duration_cast<std::chrono::milliseconds>(timeout).count();
    if (whole_ms <= 0) return std::this_thread::sleep_for(timeout);
    if (SDL_WaitEventTimeout(nullptr, static_cast<int>(whole_ms))) sdl_pump_events();
}

}  // namespace

void sdl_pump_events() {
    end_if_stop_signalled();  // here too, so a long wait does not hold it up
    if (!sdl_has_window()) return;
    SDL_Event event;
    const std::size_t waiting = machine::keys.size();
    sdl_key_places_pump_starts();
    while (SDL_PollEvent(&event))
        if (sdl_key_places_see(event)) handle_event(event);
    sdl_key_places_done();
    sdl_repeat_pads();
    note_key_time(waiting);
    connection.drained = true;
    connection.last_pump = std::chrono::steady_clock::now();
}

void sdl_wait_for_events(std::chrono::nanoseconds timeout) {
    if (timeout <= std::chrono::nanoseconds::zero()) return;
    if (connection.fd < 0) return wait_through_sdl(timeout);
    if (!connection.drained) sdl_pump_events();
    pollfd ready[2] = {{connection.fd, POLLIN, 0}, {connection.also, POLLIN, 0}};
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(timeout);
    const timespec wait{static_cast<time_t>(seconds.count()), static_cast<long>((timeout - seconds).count())};
    // Readable, or a signal (a stop signal ends the program in the pump);
    // an online session's link wakes the wait too.
    const int got = ppoll(ready, connection.also >= 0 ? 2 : 1, &wait, nullptr);
    const bool woken = got < 0 || (got > 0 && ready[0].revents);
    // Pads are read in the pump, not through the connection: on every wake
    // while one is plugged in, and now and then to notice one plugged in.
    const bool pads_due = SDL_NumJoysticks() > 0 ||
                          std::chrono::steady_clock::now() - connection.last_pump > kLookForPadsEvery;
    if (woken || pads_due) sdl_pump_events();
}

void sdl_watch_connection(SDL_Window* window) {
    connection.fd = sdl_connection_fd(window);
    connection.drained = false;
    sdl_watch_key_places(window);
}

void sdl_connection_used() { connection.drained = false; }

void sdl_also_wake_on(int fd) { connection.also = fd; }
