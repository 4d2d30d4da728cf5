#include "platform/input/input.h"
#include "platform/machine/backend.h"
#include "platform/machine/ends.h"
#include "platform/machine/game_time.h"
#include "platform/machine/replay_hooks.h"

namespace machine {
std::deque<std::string> keys;
Input input;
}

void push_key(std::string key) {
    if (machine::replay_hooks->takes_key(key)) return;
    if (machine::keys.size() >= kKeyQueueCapacity) return;
    machine::keys.push_back(std::move(key));
}

std::string poll_key() {
    ++machine::clock.polls;
    // Even a poll that finds a key costs its pass: the game's pace is counted in polls.
    backend_advance(machine::clock.now + kPassCost, WaitKind::Poll);
    std::string key;
    if (!machine::keys.empty()) {
        key = std::move(machine::keys.front());
        machine::keys.pop_front();
    }
    return machine::replay_hooks->key(std::move(key));
}

void flush_keys() {
    for (int i = 0; i < 30; ++i) poll_key();
}
