// During a round the turn keys go by their place on the keyboard, so every
// layout steers like the US keyboard the game was made on.
#include <cctype>
#include <string_view>

#include "platform/input/input.h"
#include "platform/machine/replay_hooks.h"
#include "platform/platform.h"

namespace {

constexpr std::string_view kUsPlain = "`1234567890-=[]\\;',./";
constexpr std::string_view kUsShifted = "~!@#$%^&*()_+{}|:\"<>?";

char folded(char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); }

char us_typed(char us_key, bool shifted) {
    if (!shifted) return us_key;
    if (std::islower(static_cast<unsigned char>(us_key))) return folded(us_key);
    const std::size_t at = kUsPlain.find(us_key);
    return at == std::string_view::npos ? us_key : kUsShifted[at];
}

// The game folds letters to upper case before it compares them.
bool is_turn_key(char c) {
    const Input& in = machine::input;
    if (!in.in_round) return false;
    for (int k = 1; k <= 4; ++k)
        for (const std::string* key : {&in.turn_left[k], &in.turn_right[k]})
            if (key->size() == 1 && folded((*key)[0]) == folded(c)) return true;
    return false;
}

void stop_pad_repeats() {
    for (PadSlot& pad : machine::input.pads) pad.repeating.reset();
    machine::input.touch_pad.repeating.reset();
}

}  // namespace

void start_steering(const std::array<SteeringKeys, 5>& cycles) {
    Input& in = machine::input;
    in.in_round = true;
    for (int k = 1; k <= 4; ++k) {
        in.turn_left[k] = cycles[k].left;
        in.turn_right[k] = cycles[k].right;
    }
    stop_pad_repeats();
}

void stop_steering() {
    Input& in = machine::input;
    in.in_round = false;
    in.turn_left = {};
    in.turn_right = {};
    stop_pad_repeats();
}

std::optional<std::string> steering_place_key(char us_key, bool shifted) {
    if (!is_turn_key(us_key)) return std::nullopt;
    return std::string(1, us_typed(us_key, shifted));
}

bool drops_typed_in_round(char c) { return is_turn_key(c); }

int cycle_for_computer() { return machine::replay_hooks->cycle_for_computer(0); }
