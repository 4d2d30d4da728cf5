// A round as the play loop starts it: cycles 1 and 3 human (Q/W and = \),
// cycle 2 the computer's, cycle 4 human on the arrows.
#pragma once

#include <string>
#include <string_view>

#include "platform/input/input.h"
#include "platform_fixture.h"

inline const std::string kDown("\0P", 2), kRight("\0M", 2), kUp("\0H", 2), kLeft("\0K", 2);

inline void start_test_round() {
    std::array<SteeringKeys, 5> cycles{};
    cycles[1] = {"Q", "W"};
    cycles[3] = {"=", "\\"};
    cycles[4] = {kDown, kRight};
    start_steering(cycles);
}

// Every key waiting in the type-ahead, taken out, joined by "|".
inline std::string waiting_keys() {
    std::string all;
    while (!machine::keys.empty()) {
        if (!all.empty()) all += "|";
        all += machine::keys.front();
        machine::keys.pop_front();
    }
    return all;
}
