#include "platform/backend.h"
#include "platform/machine.h"

void push_key(std::string key) {
    if (machine.keys.size() >= kKeyQueueCapacity) return;
    machine.keys.push_back(std::move(key));
}

std::string poll_key() {
    // Even a poll that finds a key costs its pass: the game's pace is counted in polls.
    backend_advance(machine.now + kPassCost, WaitKind::Poll);
    if (machine.keys.empty()) return "";
    std::string key = std::move(machine.keys.front());
    machine.keys.pop_front();
    return key;
}

void flush_keys() {
    for (int i = 0; i < 30; ++i) poll_key();
}
