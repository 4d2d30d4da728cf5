#include "platform/files/settings_parse.h"

#include <algorithm>
#include <cstdio>
#include <string_view>

namespace {

constexpr std::size_t kShownLength = 20;

std::string printable(std::string_view text) {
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
    return shown;
}

bool ends_text(char c) { return c == ',' || c == ' ' || c == '\r' || c == '\n'; }

ParsedNumber failed(std::string error) { return {0, error, error}; }

ParsedNumber too_large(const SettingsFile& f) { return failed("File too large: " + f.name); }

// The number's text is judged byte by byte: as soon as no byte that could
// follow would make it a number again, the verdict stands, however long
// the text goes on.
enum class Verdict { Open, Bad, Overflow };

}  // namespace

ParsedNumber parse_number(SettingsFile& f) {
    // Local copies, so the loops over a megabyte of blanks stay in registers.
    const std::string_view bytes = f.read.bytes;
    std::size_t at = f.at;
    std::int64_t line = f.line;
    // Past the bytes we hold, but the file went on: what follows is unknown.
    const auto starved = [&] { return at == bytes.size() && f.read.cut; };
    // A line ends at CR LF, a lone CR or a lone LF.
    const auto skip_line_end = [&] {
        if (bytes[at] == '\r' && at + 1 < bytes.size() && bytes[at + 1] == '\n') ++at;
        ++at;
        ++line;
    };

    // Some editors start a UTF-8 file with a byte-order mark.
    if (at == 0 && bytes.starts_with("\xEF\xBB\xBF")) at = 3;
    // Blank lines before a number do no harm.
    for (; at < bytes.size(); ++at) {
        if (bytes[at] == '\r' || bytes[at] == '\n') {
            skip_line_end();
            --at;
        } else if (bytes[at] != ' ') {
            break;
        }
    }
    if (starved()) return too_large(f);
    if (at == bytes.size()) return failed("Input past end of file");

    const std::int64_t number_line = line;
    const std::size_t start = at;
    const bool negative = bytes[at] == '-';
    if (negative || bytes[at] == '+') ++at;
    bool digits = false;
    long value = 0;
    Verdict verdict = Verdict::Open;
    for (; at < bytes.size() && !ends_text(bytes[at]); ++at) {
        const char c = bytes[at];
        if (c < '0' || c > '9') {
            verdict = Verdict::Bad;
            break;
        }
        digits = true;
        value = value * 10 + (c - '0');
        if (value > (negative ? 32768 : 32767)) {
            verdict = Verdict::Overflow;
            break;
        }
    }
    if (verdict == Verdict::Overflow) return failed("Overflow");
    if (verdict == Verdict::Open && starved()) return too_large(f);
    if (verdict == Verdict::Bad || !digits) {
        // The report shows the text up to a length: read on only that far.
        std::size_t end = start;
        while (end < bytes.size() && end - start <= kShownLength && !ends_text(bytes[end])) ++end;
        const bool cut = end - start > kShownLength || (end == bytes.size() && f.read.cut);
        const std::string_view text = bytes.substr(start, std::min(end - start, kShownLength));
        const auto report = [&](const std::string& shown) {
            return "Bad number \"" + shown + (cut ? "..." : "") + "\" in line " + std::to_string(number_line) +
                   " of " + f.name;
        };
        return {0, report(printable(text)), report(std::string(text))};
    }

    while (at < bytes.size() && bytes[at] == ' ') ++at;
    if (at < bytes.size()) {
        if (bytes[at] == ',') ++at;
        else if (bytes[at] == '\r' || bytes[at] == '\n') skip_line_end();
    }
    f.at = at;
    f.line = line;
    return {static_cast<std::int16_t>(negative ? -value : value), "", ""};
}
