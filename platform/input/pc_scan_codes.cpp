#include "platform/input/pc_scan_codes.h"

#include <array>

namespace {

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

struct KeyRow {
    std::string_view keys;
    int first_code;
};

// The rows of the PC keyboard. Alt with a digit gives no scan code of the
// key but a code of its own, 120 onwards.
constexpr std::array<KeyRow, 4> kRows = {{
    {"1234567890", 120},
    {"qwertyuiop", 16},
    {"asdfghjkl", 30},
    {"zxcvbnm", 44},
}};

}  // namespace

int alt_scan_code(char key) {
    const char k = lower(key);
    for (const KeyRow& row : kRows) {
        const std::size_t at = row.keys.find(k);
        if (at != std::string_view::npos) return row.first_code + static_cast<int>(at);
    }
    return 0;
}

std::string modified_key(char key, HeldModifiers held) {
    if (!held.alt || held.ctrl || held.super) return "";
    const int code = alt_scan_code(key);
    if (code == 0) return "";
    return std::string{'\0', static_cast<char>(code)};
}

bool typed_with_alt_gr(char32_t plain, std::string_view typed) {
    if (typed.size() != 1) return !typed.empty();  // nothing, or beyond ASCII
    const char c = typed[0];
    return plain >= 128 || lower(c) != lower(static_cast<char>(plain));
}
