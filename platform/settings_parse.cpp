#include "platform/settings_parse.h"

#include <algorithm>
#include <cstdio>
#include <string_view>

namespace {

constexpr std::size_t kShownLength = 20;

std::string printable(std::string_view text, bool cut) {
    std::string shown;
    for (unsigned char c : text) {
        if (c >= 32 && c <= 126) {
            shown.push_back(static_cast<char>(c));
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            shown += hex;
        }
    }
    if (cut) shown += "...";
    return shown;
}

bool ends_text(char c) { return c == ',' || c == ' ' || c == '\r' || c == '\n'; }

struct Bytes {
    SettingsFile& f;
    bool more() const { return f.at < f.read.bytes.size(); }
    char peek() const { return f.read.bytes[f.at]; }
    // Past the bytes we hold, but the file went on: we cannot know what follows.
    bool starved() const { return !more() && f.read.cut; }

    // A line ends at CR LF, a lone CR or a lone LF.
    void skip_line_end() {
        if (peek() == '\r' && f.at + 1 < f.read.bytes.size() && f.read.bytes[f.at + 1] == '\n') ++f.at;
        ++f.at;
        ++f.line;
    }
};

std::string too_large(const SettingsFile& f) { return "File too large: " + f.name; }

// The number's text is judged byte by byte: as soon as no byte that could
// follow would make it a number again, the verdict stands, however long
// the text goes on.
enum class Verdict { Open, Bad, Overflow };

}  // namespace

ParsedNumber parse_number(SettingsFile& f) {
    Bytes in{f};
    // Blank lines before a number do no harm.
    while (in.more() && (in.peek() == ' ' || in.peek() == '\r' || in.peek() == '\n')) {
        if (in.peek() == ' ') ++f.at;
        else in.skip_line_end();
    }
    if (in.starved()) return {0, too_large(f)};
    if (!in.more()) return {0, "Input past end of file"};

    const std::int64_t line = f.line;
    const std::size_t start = f.at;
    bool negative = false, digits = false;
    long value = 0;
    Verdict verdict = Verdict::Open;
    for (; in.more() && !ends_text(in.peek()) && verdict == Verdict::Open; ++f.at) {
        const char c = in.peek();
        if (f.at == start && (c == '-' || c == '+')) {
            negative = c == '-';
        } else if (c >= '0' && c <= '9') {
            digits = true;
            value = value * 10 + (c - '0');
            if (value > (negative ? 32768 : 32767)) verdict = Verdict::Overflow;
        } else {
            verdict = Verdict::Bad;
        }
    }
    if (verdict == Verdict::Overflow) return {0, "Overflow"};
    if (verdict == Verdict::Open && in.starved()) return {0, too_large(f)};
    if (verdict == Verdict::Bad || !digits) {
        // The report shows the text up to a length: read on only that far.
        std::size_t end = start;
        while (end < f.read.bytes.size() && end - start <= kShownLength && !ends_text(f.read.bytes[end])) ++end;
        const bool cut = end - start > kShownLength || (end == f.read.bytes.size() && f.read.cut);
        const std::string_view text(f.read.bytes.data() + start, std::min(end - start, kShownLength));
        return {0, "Bad number \"" + printable(text, cut) + "\" in line " + std::to_string(line) + " of " + f.name};
    }

    while (in.more() && in.peek() == ' ') ++f.at;
    if (in.more()) {
        if (in.peek() == ',') ++f.at;
        else if (in.peek() == '\r' || in.peek() == '\n') in.skip_line_end();
    }
    return {static_cast<std::int16_t>(negative ? -value : value), ""};
}
