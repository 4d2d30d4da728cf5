// The headless twin of a scripted page run: the same settings file (in the
// working folder), the same script (the page's test query), and at each stop
// one line of JSON with the screen as the game holds it then.
//   web_twin 'clock=43200&keys=...&stops=...'
//   web_twin --hand-over    prints the game time at which the intro hands over
#include <cstdio>
#include <string>

#include "platform/headless/headless.h"
#include "platform/machine/backend.h"
#include "platform/machine/game_time.h"
#include "platform/machine/test_seam.h"
#include "platform/screen/screen.h"
#include "platform/web/dom/test_script.h"
#include "shell/shell.h"

namespace {

TestScript script;

std::string hex(const std::uint8_t* bytes, std::size_t count) {
    static const char digits[] = "0123456789abcdef";
    std::string text;
    text.reserve(2 * count);
    for (std::size_t i = 0; i < count; ++i) {
        text.push_back(digits[bytes[i] >> 4]);
        text.push_back(digits[bytes[i] & 15]);
    }
    return text;
}

void dump(GameTime stop) {
    const ScreenModel& s = machine::screen;
    std::printf("{\"stop\":%lld,\"width\":%d,\"height\":%d,\"palette\":\"%s\",\"pixels\":\"%s\"}\n",
                static_cast<long long>(stop), s.width, s.height,
                hex(&s.palette[0].r, sizeof s.palette).c_str(), hex(s.pixels.data(), s.pixels.size()).c_str());
    std::fflush(stdout);
}

void advance(GameTime target, WaitKind kind) {
    while (const auto stop = take_due_stop(script, target)) dump(*stop);
    headless_backend.advance(target, kind);
}

}  // namespace

int main(int argc, char** argv) {
    static_assert(sizeof(Rgb6) == 3, "the palette is dumped as 768 bytes");
    // Scripts count from here, so a longer or shorter intro moves no key.
    if (argc > 1 && std::string(argv[1]) == "--hand-over") {
        headless::reset();
        run_intro();
        std::printf("%lld\n", static_cast<long long>(machine::clock.now));
        return 0;
    }
    const auto parsed = parse_test_script(argc > 1 ? argv[1] : "");
    if (!parsed) {
        std::fprintf(stderr, "web_twin: test script not understood\n");
        return 2;
    }
    script = *parsed;
    headless::reset();
    static Backend twin = headless_backend;
    twin.advance = advance;
    use_backend(twin);
    machine::test_seam.fixed_clock = script.clock;
    GameTime end = 0;
    for (const ScriptedKey& key : script.keys) {
        headless::schedule_key(key.at, key.key);
        end = std::max(end, key.at);
    }
    if (!script.stops.empty()) end = std::max(end, script.stops.back());
    // A second past the script, so a save that the last key starts is done.
    headless::set_time_limit(end + kUnitsPerSecond);
    try {
        start_up();
    } catch (const headless::ProgramEnd& e) {
        return e.status;
    } catch (const headless::TimeLimitReached&) {
    }
    return 0;
}
