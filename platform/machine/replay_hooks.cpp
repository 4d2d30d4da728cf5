/*
 * Supplies the hooks that apply when no session is in place: values pass through unchanged,
 * questions get false or nullopt, and the rest do nothing.
 */
#include "platform/machine/replay_hooks.h"

namespace {

double seed(double seed) { return seed; }
std::string key(std::string typed) { return typed; }
bool takes_key(const std::string&) { return false; }
void before_wait() {}
void screen_cleared() {}
std::optional<bool> fatal_report_waits() { return std::nullopt; }
void session_ends(int) {}
void ended_on_request(int, int) {}
bool takes_pause() { return false; }
int cycle_for_computer(int cycle) { return cycle; }

}  // namespace

// Entries are matched by position, so they must keep the field order of ReplayHooks.
const ReplayHooks no_replay = {seed, key, takes_key, before_wait, screen_cleared,
                               fatal_report_waits, session_ends, ended_on_request,
                               takes_pause, cycle_for_computer};

namespace machine {
const ReplayHooks* replay_hooks = &no_replay;
}
