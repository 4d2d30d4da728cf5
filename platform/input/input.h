// platform/input/: which key each device gives the game. A backend reports
// what happened on its keyboard, pads and window; these plain functions over
// the input's state decide what reaches poll_key, so every backend decides
// alike. For the backends and the platform's parts above input.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>

#include "platform/present/overlay.h"

enum class PadControl : std::uint8_t {
    Up, Down, Left, Right,                  // the D-pad
    A, B, Back, Start,
    LeftShoulder, RightShoulder,
    StickUp, StickDown, StickLeft, StickRight,  // made from the left stick here
    Other,                                  // any other button
};

enum class PadAxis : std::uint8_t { LeftX, LeftY };

constexpr int kMaxPads = 4;
// The left stick counts as pushed beyond the first and as back only inside
// the second, so a stick resting near one edge cannot chatter.
constexpr int kStickPushed = 16384, kStickReleased = 8192;
// Outside a round a held direction repeats as a held key does.
constexpr std::uint64_t kPadRepeatDelayMs = 500, kPadRepeatEveryMs = 40;

struct PadSlot {
    bool used = false;             // has held a pad: its place waits for that pad
    bool connected = false;
    std::string identity;          // the same pad again, as far as the device tells
    int instance = -1;             // the backend's id of the pad while connected
    int stick_x = 0, stick_y = 0;  // -1, 0 or +1 after the hysteresis
    std::optional<PadControl> repeating;
    std::uint64_t next_repeat_ms = 0;
};

struct Input {
    // From the start of play to the end of the round: the game's steering
    // keys, by cycle 1..4, "" for a cycle no human steers.
    bool in_round = false;
    std::array<std::string, 5> turn_left{}, turn_right{};
    std::array<PadSlot, kMaxPads> pads{};
    PadSlot touch_pad;             // a touch screen's pad, connected once pressed
    bool held = false;             // the round is paused
    // An online session's pause holds the round (its machine says so): any
    // pad button goes on, as any key does.
    bool session_held = false;
    Overlay under_pause;           // what the pause lies over, given back when it ends
};

constexpr std::size_t kKeyQueueCapacity = 15;

namespace machine {
extern std::deque<std::string> keys;  // the type-ahead, at most 15
extern Input input;                   // steering keys, pads, the pause
}

// ---- Keyboard --------------------------------------------------------------
// Into the type-ahead; dropped when 15 already wait.
void push_key(std::string key);

// The key that the place where a US keyboard has `us_key` (unshifted) gives
// during a round, when that place steers a cycle: the character a US keyboard
// types there, "Q" with Shift, "+" for Shift and "=". nullopt outside a round
// and for other places, which type what the layout says.
std::optional<std::string> steering_place_key(char us_key, bool shifted);
// A character typed during a round that is some cycle's turn key but came
// from another place ("q" from the A key of a French keyboard): dropped.
bool drops_typed_in_round(char c);

// ---- Pause -----------------------------------------------------------------
// The Pause key, a pad's Start in a round, the window losing focus: holds the
// round and shows it held. Outside a round nothing.
void hold_round();
// Any key or pad button while the round is held: the press resumes it and
// is not delivered, nor is anything else while it is held (returns true
// then). `resumes` is false for presses that must not resume: a modifier, a
// key's auto-repeat, a stick.
bool held_takes_press(bool resumes);

// ---- Pads ------------------------------------------------------------------
// A pad came: its place 0..3, the one it had when it returns; -1 when four
// other pads hold the places.
int pad_connected(const std::string& identity, int instance);
void pad_disconnected(int instance);
void pad_pressed(int instance, PadControl control, std::uint64_t ms);
void pad_released(int instance, PadControl control);
// value -32768..32767, negative left or up.
void pad_axis_moved(int instance, PadAxis axis, int value, std::uint64_t ms);
// Repeats held directions that are due (backends call it as they pump).
void pad_repeat_due(std::uint64_t ms);
// The cycle the pad in place `slot` steers in this round, 0 for none.
int pad_cycle(int slot);
// A touch screen's pad: the pad rules without a place, so it moves no real
// pad's place and steers no cycle (Start and Back still hold and blow up).
void touch_pad_pressed(PadControl control, std::uint64_t ms);
void touch_pad_released(PadControl control);
