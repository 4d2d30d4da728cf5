// A scripted run for the browser tests and their native twin: a fixed clock
// reading (so a fixed seed), keys at game times, and game times at which to
// stop and look at the screen. Both sides read the same text, for example
//   clock=43200&keys=910000:0.80,1001000:13&stops=455000,1365000
// where a key is its character codes joined by dots ("0.80" is Down).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/machine/game_time.h"

struct ScriptedKey {
    GameTime at = 0;
    std::string key;
};

struct TestScript {
    std::optional<double> clock;
    std::vector<ScriptedKey> keys;   // by time, ties in the order given
    std::vector<GameTime> stops;     // ascending
};

// Parameters the script does not know are skipped, so it can share a page's
// query string. Nothing when a known parameter is malformed.
std::optional<TestScript> parse_test_script(std::string_view text);

// The first stop that the wait up to `target` would pass, removed from the
// script. A stop at T sees the screen with everything drawn at times up to T.
std::optional<GameTime> take_due_stop(TestScript& script, GameTime target);

// Scripted keys due at or before `now`, removed from the script in order.
std::vector<std::string> take_due_keys(TestScript& script, GameTime now);
