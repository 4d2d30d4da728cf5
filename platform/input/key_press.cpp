#include "platform/input/key_press.h"

#include <optional>

#include "platform/input/input.h"

KeyTaken press_key(const KeyPress& press) {
    if (held_takes_press(press.resumes)) return KeyTaken::Resumed;
    if (press.pause) {
        hold_round();
        return KeyTaken::Paused;
    }
    // With Ctrl, Alt or AltGr held a place is no turn key, as it was not on a US keyboard.
    if (!press.chord && press.place)
        if (const std::optional<std::string> turn = steering_place_key(press.place, press.shift)) {
            push_key(*turn);
            return KeyTaken::Steered;
        }
    if (press.typed.empty()) return KeyTaken::No;
    return type_key(press.typed) ? KeyTaken::Typed : KeyTaken::Dropped;
}

bool type_key(const std::string& typed) {
    // A turn key's character that came from another place: that place is not a turn key.
    if (typed.size() == 1 && drops_typed_in_round(typed[0])) return false;
    push_key(typed);
    return true;
}
