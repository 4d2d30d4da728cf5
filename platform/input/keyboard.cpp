#include "platform/machine/backend.h"
#include "platform/machine/machine.h"

void push_key(std::string key) {
    if (replay_takes_key(key)) return;
    if (machine.keys.size() >= kKeyQueueCapacity) return;
    machine.keys.push_back(std::move(key));
}

std::string poll_key() {
    ++machine.polls;
    // Even a poll that finds a key costs its pass: the game's pace is counted in polls.
    backend_advance(machine.now + kPassCost, WaitKind::Poll);
    std::string key;
    if (!machine.keys.empty()) {
        key = std::move(machine.keys.front());
        machine.keys.pop_front();
    }
    return replay_key(std::move(key));
}

void flush_keys() {
    for (int i = 0; i < 30; ++i) poll_key();
}
