// Pads: four places that keep their pad across a reconnect; in a round the
// pad in place k steers the k-th human cycle with that cycle's own keys,
// elsewhere a pad is the arrows, Enter and Esc.
#include <string_view>

#include "platform/input/input.h"

namespace {

using namespace std::string_view_literals;

// Matches connected places alone: a place whose pad left has no valid instance, so its late events
// find nullptr and the callers drop them.
PadSlot* slot_of(int instance) {
    for (PadSlot& pad : machine::input.pads)
        if (pad.connected && pad.instance == instance) return &pad;
    return nullptr;
}

// `pad` must be an element of `pads`; the touch pad lies outside that array, so key_in_round tests
// for it first.
int index_of(const PadSlot& pad) { return static_cast<int>(&pad - machine::input.pads.data()); }

bool is_direction(PadControl c) {
    switch (c) {
    case PadControl::Up: case PadControl::Down: case PadControl::Left: case PadControl::Right:
    case PadControl::StickUp: case PadControl::StickDown: case PadControl::StickLeft: case PadControl::StickRight:
        return true;
    default:
        return false;
    }
}

// The sv literals carry their length, so "\0H"sv keeps both characters; read as a plain C string
// it would end at the zero and count as no key.
std::string_view key_outside_round(PadControl c) {
    switch (c) {
    case PadControl::Up: case PadControl::StickUp: return "\0H"sv;
    case PadControl::Down: case PadControl::StickDown: return "\0P"sv;
    case PadControl::Left: case PadControl::StickLeft: return "\0K"sv;
    case PadControl::Right: case PadControl::StickRight: return "\0M"sv;
    case PadControl::A: case PadControl::Start: return "\r"sv;
    case PadControl::B: case PadControl::Back: return "\x1b"sv;
    default: return ""sv;
    }
}

bool is_touch_pad(const PadSlot& pad) { return &pad == &machine::input.touch_pad; }

// Gives a view into the turn keys or a literal, empty when the control does nothing; press copies
// it into a string before queueing it.
std::string_view key_in_round(const PadSlot& pad, PadControl c) {
    const Input& in = machine::input;
    // The page's touch pad has no place: the cycles have turn zones of their own.
    const int cycle = is_touch_pad(pad) ? 0 : pad_cycle(index_of(pad));
    switch (c) {
    case PadControl::Left: case PadControl::LeftShoulder: case PadControl::StickLeft:
        return cycle ? std::string_view(in.turn_left[cycle]) : ""sv;
    case PadControl::Right: case PadControl::RightShoulder: case PadControl::StickRight:
        return cycle ? std::string_view(in.turn_right[cycle]) : ""sv;
    case PadControl::Back: return "\x1b"sv;
    default: return ""sv;
    }
}

void press(PadSlot& pad, PadControl control, bool button, std::uint64_t ms) {
    // Comes before everything else, so the press that ends a pause does not also steer. A stick
    // passes `button` false: it is swallowed while the round is held but does not resume it.
    if (held_takes_press(button)) return;
    // The Pause key's way on: the session hears it and goes on for all.
    if (machine::input.session_held && button) return hold_round();
    if (machine::input.in_round) {
        if (control == PadControl::Start) return hold_round();
        const std::string_view key = key_in_round(pad, control);
        if (!key.empty()) push_key(std::string(key));
        return;
    }
    const std::string_view key = key_outside_round(control);
    if (key.empty()) return;
    push_key(std::string(key));
    // One direction repeats per pad, the latest pressed; Enter and Esc do not repeat.
    if (is_direction(control)) {
        pad.repeating = control;
        pad.next_repeat_ms = ms + kPadRepeatDelayMs;
    }
}

void release(PadSlot& pad, PadControl control) {
    // With Up held and then Left pressed, letting go of Up leaves Left repeating.
    if (pad.repeating == control) pad.repeating.reset();
}

void repeat_if_due(PadSlot& pad, std::uint64_t ms) {
    // The time test also keeps the unsigned subtraction below from wrapping.
    if (!pad.connected || !pad.repeating || ms < pad.next_repeat_ms) return;
    push_key(std::string(key_outside_round(*pad.repeating)));
    // After a stall the repeat picks up from now rather than in a burst.
    const bool stalled = ms - pad.next_repeat_ms >= kPadRepeatEveryMs;
    // Due at 1000 and called at 1010, the next is 1040, so the rhythm holds; called at 1100, it is
    // 1140 and the missed repeats are skipped.
    pad.next_repeat_ms = (stalled ? ms : pad.next_repeat_ms) + kPadRepeatEveryMs;
}

// -1, 0 or +1 as the stick now stands, given where it stood.
int stick_position(int was, int value) {
    if (value <= -kStickPushed) return -1;
    if (value >= kStickPushed) return +1;
    // Between the two limits the earlier side decides: 10000 stays +1 after a push to the right
    // but is 0 from rest, and -10000 after that push is 0 too.
    if (was < 0 && value < -kStickReleased) return -1;
    if (was > 0 && value > kStickReleased) return +1;
    return 0;
}

}  // namespace

int pad_connected(const std::string& identity, int instance) {
    auto& pads = machine::input.pads;
    // An instance already connected keeps its place, stick and repeat as they are.
    if (const PadSlot* known = slot_of(instance)) return index_of(*known);
    PadSlot* place = nullptr;
    // Looks for the pad's own former place before any other. Of two pads with the same identity,
    // the second cannot take the first one's place while that is connected.
    for (PadSlot& pad : pads)
        if (pad.used && !pad.connected && pad.identity == identity) {
            place = &pad;
            break;
        }
    // Untouched places go first, lowest index first, so a place waiting for its pad is given away
    // only when no fresh one is left.
    for (PadSlot& pad : pads)
        if (!place && !pad.used) place = &pad;
    // A pad that never came back gives its place to a new one.
    for (PadSlot& pad : pads)
        if (!place && !pad.connected) place = &pad;
    if (!place) return -1;
    *place = PadSlot{};
    place->used = place->connected = true;
    place->identity = identity;
    place->instance = instance;
    return index_of(*place);
}

void pad_disconnected(int instance) {
    if (PadSlot* pad = slot_of(instance)) {
        // Copied first, as the reset wipes it. The reset also stops the repeat and centres the
        // stick, so nothing stays pressed for a pad that is gone.
        const std::string identity = pad->identity;
        *pad = PadSlot{};
        pad->used = true;
        pad->identity = identity;
    }
}

void pad_pressed(int instance, PadControl control, std::uint64_t ms) {
    if (PadSlot* pad = slot_of(instance)) press(*pad, control, true, ms);
}

void pad_released(int instance, PadControl control) {
    if (PadSlot* pad = slot_of(instance)) release(*pad, control);
}

void pad_axis_moved(int instance, PadAxis axis, int value, std::uint64_t ms) {
    PadSlot* pad = slot_of(instance);
    if (!pad) return;
    int& stood = axis == PadAxis::LeftX ? pad->stick_x : pad->stick_y;
    const int now = stick_position(stood, value);
    // A stick reports many values during one push; only a change of position makes a press or
    // release.
    if (now == stood) return;
    const PadControl negative = axis == PadAxis::LeftX ? PadControl::StickLeft : PadControl::StickUp;
    const PadControl positive = axis == PadAxis::LeftX ? PadControl::StickRight : PadControl::StickDown;
    // A stick thrown from left to right in one report releases StickLeft before it presses
    // StickRight.
    if (stood) release(*pad, stood < 0 ? negative : positive);
    // Stored even if press swallows the move, so a stick pushed during a pause must come back and
    // be pushed again to steer.
    stood = now;
    if (now) press(*pad, now < 0 ? negative : positive, false, ms);
}

void touch_pad_pressed(PadControl control, std::uint64_t ms) {
    // repeat_if_due skips a pad that is not connected.
    machine::input.touch_pad.connected = true;
    press(machine::input.touch_pad, control, true, ms);
}

void touch_pad_released(PadControl control) { release(machine::input.touch_pad, control); }

void pad_repeat_due(std::uint64_t ms) {
    if (machine::input.in_round || machine::input.held) return;
    for (PadSlot& pad : machine::input.pads) repeat_if_due(pad, ms);
    repeat_if_due(machine::input.touch_pad, ms);
}

int pad_cycle(int slot) {
    const Input& in = machine::input;
    if (!in.in_round) return 0;
    int humans = 0;
    // If only cycles 2 and 4 have turn keys, place 0 steers 2, place 1 steers 4 and place 2 gets
    // 0.
    for (int k = 1; k <= 4; ++k)
        if (!in.turn_left[k].empty() && humans++ == slot) return k;
    return 0;
}
