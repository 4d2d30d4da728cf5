/*
 * Turns the text of a scripted run into sorted lists of keys and stops, then hands them out as
 * game time advances. Parsing splits the text at ampersands, commas and dots, and one malformed
 * known value refuses the whole script. The two take functions read and erase from the front of
 * their list, so they rely on the sorting done at the end of parsing.
 */
#include "platform/web/dom/test_script.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace {

// Empty text gives no parts and a trailing separator adds none, but an inner one does: "a,,b"
// gives "a", "" and "b".
std::vector<std::string_view> split(std::string_view text, char by) {
    std::vector<std::string_view> parts;
    while (!text.empty()) {
        const auto at = text.find(by);
        parts.push_back(text.substr(0, at));
        if (at == std::string_view::npos) break;
        text.remove_prefix(at + 1);
    }
    return parts;
}

// The number must fill the whole text: empty text, a leading space or trailing characters fail.
template <class Number>
bool read(std::string_view text, Number& out) {
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), out);
    return error == std::errc{} && end == text.data() + text.size();
}

// Some libraries lack from_chars for doubles; the clock reading is a plain
// decimal, so whole seconds and a fraction are enough.
bool read_seconds(std::string_view text, double& out) {
    const auto dot = text.find('.');
    long whole = 0, fraction = 0;
    if (!read(text.substr(0, dot), whole) || whole < 0) return false;
    out = static_cast<double>(whole);
    if (dot == std::string_view::npos) return true;
    const std::string_view digits = text.substr(dot + 1);
    // Nine digits at most keep the fraction within a 32-bit long.
    if (digits.empty() || digits.size() > 9 || !read(digits, fraction) || fraction < 0) return false;
    // The digit count keeps leading zeros: "12.05" reads 5, divides by 100 and gives 12.05.
    out += static_cast<double>(fraction) / std::pow(10.0, static_cast<double>(digits.size()));
    return true;
}

// "910000:0.80" becomes time 910000 and a key of two bytes, 0 and 80. A key without codes is
// refused.
bool read_key(std::string_view text, ScriptedKey& key) {
    const auto colon = text.find(':');
    if (colon == std::string_view::npos || !read(text.substr(0, colon), key.at) || key.at < 0) return false;
    key.key.clear();
    for (std::string_view code : split(text.substr(colon + 1), '.')) {
        int c = 0;
        if (!read(code, c) || c < 0 || c > 255) return false;
        key.key.push_back(static_cast<char>(c));
    }
    return !key.key.empty();
}

}  // namespace

std::optional<TestScript> parse_test_script(std::string_view text) {
    if (!text.empty() && text.front() == '?') text.remove_prefix(1);
    TestScript script;
    for (std::string_view pair : split(text, '&')) {
        const auto equals = pair.find('=');
        const std::string_view name = pair.substr(0, equals);
        const std::string_view value = equals == std::string_view::npos ? "" : pair.substr(equals + 1);
        if (name == "clock") {
            double seconds = 0;
            if (!read_seconds(value, seconds)) return std::nullopt;
            script.clock = seconds;
        } else if (name == "keys") {
            for (std::string_view item : split(value, ',')) {
                ScriptedKey key;
                if (!read_key(item, key)) return std::nullopt;
                script.keys.push_back(std::move(key));
            }
        } else if (name == "stops") {
            for (std::string_view item : split(value, ',')) {
                GameTime t = 0;
                if (!read(item, t) || t < 0) return std::nullopt;
                script.stops.push_back(t);
            }
        }
    }
    // Stable, so keys due at the same time keep their typed order.
    std::stable_sort(script.keys.begin(), script.keys.end(),
                     [](const ScriptedKey& a, const ScriptedKey& b) { return a.at < b.at; });
    std::sort(script.stops.begin(), script.stops.end());
    return script;
}

// A stop equal to the target stays for a later wait: 455000 is taken for target 455001, not for
// 455000. Each call gives one stop at most.
std::optional<GameTime> take_due_stop(TestScript& script, GameTime target) {
    if (script.stops.empty() || script.stops.front() >= target) return std::nullopt;
    const GameTime stop = script.stops.front();
    script.stops.erase(script.stops.begin());
    return stop;
}

std::vector<std::string> take_due_keys(TestScript& script, GameTime now) {
    std::vector<std::string> due;
    auto it = script.keys.begin();
    for (; it != script.keys.end() && it->at <= now; ++it) due.push_back(std::move(it->key));
    // Erases just the entries whose strings were moved out above.
    script.keys.erase(script.keys.begin(), it);
    return due;
}
