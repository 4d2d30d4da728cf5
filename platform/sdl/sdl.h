// platform/sdl/, the window backend: what its files share. Nothing outside
// platform/sdl/ includes this but the window's own tests and benchmarks;
// a program chooses the window through platform/sdl/backend.h.
#pragma once

#define SDL_MAIN_HANDLED
#include <SDL.h>

#include <chrono>
#include <optional>

#include "platform/machine/backend.h"

// video.cpp
bool sdl_has_window();
// Opens the window on a real display, or ends the program with status 1.
void sdl_open_window();
// The same, but without a display it says nothing and returns false.
bool sdl_open_window_quietly();
void sdl_mode_changed();
// Presents once when a refresh boundary has passed since the last present
// and there is something new to show (a latched frame first).
void sdl_present_if_due(GameTime reached);
// Keeps the state the game holds across a tone wait from being skipped.
void sdl_latch_frame();
// The game time at which a present is due, when there is something new to show.
std::optional<GameTime> sdl_present_pending_at();
// Presents at the next chance, refresh boundary or not.
void sdl_show_again();
void sdl_window_event(const SDL_WindowEvent& event);
void sdl_render_reset(bool device_lost);
void sdl_toggle_fullscreen();
void sdl_close_window();

// icon.cpp
void sdl_set_window_icon(SDL_Window* window);

// window_size.cpp: how large the window and what it shows may grow.
// Keeps the news of a size too large from SDL's renderer, which would make a
// surface of that size at once. Before the window is made.
void sdl_hold_back_huge_sizes();
// The window's maximum: the largest display.
void sdl_limit_window_size(SDL_Window* window);
// False when the window is larger than any picture we make for it: nothing
// is presented then, and the last good picture stays.
bool sdl_window_size_allowed(SDL_Window* window);
// Asks a window that grew past its maximum anyway to come back within it.
void sdl_shrink_window_if_too_large(SDL_Window* window);

// audio.cpp
void sdl_open_audio();
void sdl_queue_tone(const Tone& tone);
void sdl_close_audio();
// Silent at once while held; plays on from where it was.
void sdl_hold_audio(bool held);

// pads.cpp
void sdl_open_pads();
void sdl_pad_event(const SDL_Event& event);
void sdl_repeat_pads();
void sdl_close_pads();

// key_places.cpp: where pressed keys are, as the window system names them.
// From the window's opening on.
void sdl_watch_key_places(SDL_Window* window);
// A pump: before its first event, every event as it comes off the queue
// before it is dealt with (false for the window system's own events, which
// end there), and after its last.
void sdl_key_places_pump_starts();
bool sdl_key_places_see(const SDL_Event& event);
void sdl_key_places_done();
// The place of the key of the key-down just seen, as SDL names places.
SDL_Scancode sdl_key_place(const SDL_KeyboardEvent& event);

// round_keys.cpp: keys by their place during a round, and the pause.
struct RoundKeyPress {
    SDL_Scancode place;  // where the key is
    SDL_Keycode key;     // SDLK_UNKNOWN when SDL made no key event of the press
    Uint16 mod;
    bool repeat;
};
// True when the press is dealt with there.
bool sdl_round_key_down(const RoundKeyPress& press);
// True when typed text belongs to a press already dealt with.
bool sdl_text_taken();
void sdl_round_window_event(const SDL_WindowEvent& event);

// pause.cpp: the window while game_time_held(); game time stands at `reached`.
void sdl_hold_while_paused(GameTime reached);

// advance.cpp: the backend's advance
void sdl_advance(GameTime target, WaitKind kind);

// clock.cpp: the monotonic clock the window paces by, in ns.
std::int64_t sdl_clock_ns(std::chrono::steady_clock::time_point t = std::chrono::steady_clock::now());

// events.cpp
void sdl_pump_events();
// Returns when an event arrives (pumped by then) or after `timeout`.
void sdl_wait_for_events(std::chrono::nanoseconds timeout);
// The window is open: wait on its connection from now on where we can.
void sdl_watch_connection(SDL_Window* window);
// Something talked to the window system: events may have been read off the
// connection and wait in a queue that no wait on it would see.
void sdl_connection_used();
// Also ends a wait when `fd` is readable (-1: none).
void sdl_also_wake_on(int fd);

// connection.cpp: the X connection's descriptor, or -1 on other systems.
int sdl_connection_fd(SDL_Window* window);

// skip.cpp: a session's SkipIntro; the intro then runs unpaced and silent.
void sdl_skip_intro();
bool sdl_skipping();
void sdl_skip_mode_changed();

// quiet.cpp: keeps libraries' probing chatter off standard error.
int sdl_silence_stderr();           // returns what to restore
void sdl_restore_stderr(int saved);

// backend.cpp
[[noreturn]] void sdl_shut_down(int status);
