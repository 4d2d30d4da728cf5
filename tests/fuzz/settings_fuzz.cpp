// Feeds arbitrary bytes to load_settings as STRANDOR.CFG. A load either fills
// all 47 fields or ends the program with a fatal report; which one, and with
// what, must agree with the small re-parse below. Anything else aborts.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/files/files.h"
#include "platform/headless/headless.h"
#include "state/settings_file.h"
#include "state/state.h"

namespace {

constexpr int kNumbers = 47;

void go_home();
void remove_work_folder();

[[noreturn]] void disagree(const std::string& what) {
    go_home();
    remove_work_folder();  // the finding itself is saved by the fuzzer
    std::fprintf(stderr, "settings_fuzz: %s\n", what.c_str());
    std::fflush(stderr);
    std::abort();
}

// The oracle is not what is being fuzzed: its branches would only steer the
// fuzzer twice over the same ground, and cost time on every input.
#define NOT_FUZZED __attribute__((no_sanitize("coverage")))

// The n-th number of the file (0-based), straight from the file layout.
NOT_FUZZED i16& field(GameSettings& s, int n) {
    if (n < 4) return s.cycle_mode[n + 1];
    switch (n) {
        case 4: return s.speed_delay;
        case 5: return s.round_count;
        case 6: return s.sound_on;
        case 7: return s.walls_on;
        case 8: return s.self_hit_on;
        case 9: return s.marker_on;
        case 10: return s.grid_on;
        default: break;
    }
    if (n < 35) {
        const int slot = (n - 11) / 3 + 1;
        switch ((n - 11) % 3) {
            case 0: return s.slot_red[slot];
            case 1: return s.slot_green[slot];
            default: return s.slot_blue[slot];
        }
    }
    return s.track_enabled[n - 34];
}

NOT_FUZZED std::string shown(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size() && i < 20; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c >= 32 && c <= 126) {
            out.push_back(static_cast<char>(c));
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
        }
    }
    return text.size() > 20 ? out + "..." : out;
}

struct Expected {
    GameSettings settings;  // what is stored, up to a failure
    std::string error;      // first line of the fatal report; "" when it loads
};

NOT_FUZZED bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The reading rules once more, over the bytes in memory.
NOT_FUZZED Expected expected_load(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    Expected out;
    // A UTF-8 byte-order mark at the very start is not part of the text.
    std::size_t at = bytes.substr(0, 3) == "\xEF\xBB\xBF" ? 3 : 0;
    int line = 1;

    for (int n = 0; n < kNumbers; ++n) {
        for (; at < size; ++at) {
            if (bytes[at] == '\r' && at + 1 < size && bytes[at + 1] == '\n') ++at;
            if (bytes[at] == '\r' || bytes[at] == '\n') ++line;
            else if (bytes[at] != ' ') break;
        }
        if (at == size) {
            out.error = "Input past end of file";
            return out;
        }
        const int number_line = line;
        const std::size_t start = at;
        while (at < size && bytes[at] != ',' && bytes[at] != ' ' && bytes[at] != '\r' && bytes[at] != '\n') ++at;
        const std::string_view text = bytes.substr(start, at - start);
        while (at < size && bytes[at] == ' ') ++at;
        if (at < size && bytes[at] == ',') {
            ++at;
        } else if (at < size && (bytes[at] == '\r' || bytes[at] == '\n')) {
            if (bytes[at] == '\r' && at + 1 < size && bytes[at + 1] == '\n') ++at;
            ++at;
            ++line;
        }

        // Judged byte by byte: the first byte after which no text could be a
        // number in range decides, whatever follows.
        const bool negative = !text.empty() && text[0] == '-';
        bool digits = false, too_big = false, bad = false;
        long value = 0;
        for (std::size_t i = 0; i < text.size() && !too_big && !bad; ++i) {
            if (i == 0 && (text[i] == '-' || text[i] == '+')) continue;
            bad = !is_digit(text[i]);
            if (bad) break;
            digits = true;
            value = value * 10 + (text[i] - '0');
            too_big = value > (negative ? 32768 : 32767);
        }
        if (too_big) {
            out.error = "Overflow";
            return out;
        }
        if (bad || !digits) {
            out.error = "Bad number \"" + shown(text) + "\" in line " + std::to_string(number_line) + " of " +
                        kSettingsFileName;
            return out;
        }
        if (negative) value = -value;
        field(out.settings, n) = static_cast<i16>(value);
    }
    return out;
}

// The game reads the file from the working folder, so each input is loaded
// inside a private folder; between inputs the fuzzer's own folder is back,
// where it reads its corpus and writes its findings.
struct Folders {
    int home = -1, work = -1;
    std::string work_path;
};
Folders folders;

void go_home() {
    if (folders.home >= 0 && fchdir(folders.home) != 0) std::perror("settings_fuzz: fchdir");
}

// In memory where possible: rewriting a file on disk thousands of times a
// second makes the file system flush it each time.
std::filesystem::path work_parent() {
    std::error_code ignored;
    if (std::filesystem::is_directory("/dev/shm", ignored) && access("/dev/shm", W_OK) == 0) return "/dev/shm";
    return std::filesystem::temp_directory_path();
}

void remove_work_folder() {
    std::error_code ignored;
    if (!folders.work_path.empty()) std::filesystem::remove_all(folders.work_path, ignored);
}

void make_work_folder() {
    std::string pattern = (work_parent() / "settings_fuzz_XXXXXX").string();
    folders.home = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folders.home < 0 || !mkdtemp(pattern.data())) disagree("cannot make a work folder");
    folders.work_path = pattern;
    folders.work = open(pattern.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folders.work < 0) disagree("cannot open the work folder");
    std::atexit(remove_work_folder);
}

void write_input(const std::uint8_t* data, std::size_t size) {
    if (folders.work < 0) make_work_folder();
    if (fchdir(folders.work) != 0) disagree("cannot enter the work folder");
    const int fd = open(kSettingsFileName, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    const bool written = fd >= 0 && write(fd, data, size) == static_cast<ssize_t>(size);
    if (fd < 0 || close(fd) != 0 || !written) disagree("cannot write the input file");
}

bool same(const GameSettings& a, const GameSettings& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

std::string line_of(const std::string& text, int index) {
    std::size_t from = 0;
    for (int i = 0; i < index && from != std::string::npos; ++i) {
        from = text.find('\n', from);
        if (from != std::string::npos) ++from;
    }
    if (from == std::string::npos) return "";
    return text.substr(from, text.find('\n', from) - from);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    write_input(data, size);
    headless::reset();
    headless::quiet_fatal_reports();
    reset_game_state();

    std::string error;
    try {
        load_settings();
    } catch (const headless::ProgramEnd& end) {
        if (end.status == 0) disagree("a fatal report ended the program with status 0");
        const std::string& report = headless::fatal_text();
        error = line_of(report, 0);
        if (error.empty()) disagree("the program ended without a report");
        if (line_of(report, 1).rfind("in load_settings (settings_file.cpp, line ", 0) != 0)
            disagree("the report does not name load_settings: " + report);
        if (line_of(report, 2) != "Hit any key to return to system") disagree("bad last line: " + report);
    } catch (const headless::TimeLimitReached&) {
        disagree("loading waited on game time");
    } catch (...) {
        disagree("an unexpected exception");
    }
    go_home();

    const Expected expected = expected_load(data, size);
    if (error != expected.error)
        disagree("reader said \"" + error + "\", the re-parse \"" + expected.error + "\"");
    if (!same(game.settings, expected.settings)) {
        GameSettings got = game.settings;
        GameSettings want = expected.settings;
        for (int n = 0; n < kNumbers; ++n) {
            if (field(got, n) != field(want, n))
                disagree("number " + std::to_string(n + 1) + " is " + std::to_string(field(got, n)) +
                         ", the re-parse says " + std::to_string(field(want, n)));
        }
        disagree("a field outside the 47 was written");
    }
    if (machine::file.open) disagree("the file was left open");
    if (machine::screen.mode != DisplayMode::Text80 || !headless::palette_log().empty() ||
        !headless::tone_log().empty())
        disagree("loading touched the screen, the palette or the speaker");
    return 0;
}
