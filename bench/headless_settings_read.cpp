// How long one load of the settings file takes, whatever the file holds:
// the median and the worst of 21 loads of each hostile file (the first one
// from a cold cache), against a goal of a few milliseconds.
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/bench.h"
#include "platform/files/files.h"
#include "platform/headless/headless.h"
#include "state/settings_file.h"
#include "state/state.h"

namespace {

constexpr double kGoalMs = 5;

// Gives 47 numbers, 1 and 0 by turns, with a line end after every fourth: "1,0,1,0\r\n1,0,...".
// The last one, 47, ends in a comma.
std::string canonical() {
    std::string text;
    for (int n = 1; n <= 47; ++n) text += std::to_string(n % 2) + (n % 4 == 0 ? "\r\n" : ",");
    return text;
}

// A size above 0 is the file's whole length, not an addition: truncate stretches the file to it,
// and the added part reads as zero bytes. The stream is a temporary, so the bytes are flushed and
// closed before that.
void write(const std::string& bytes, off_t size = 0) {
    std::ofstream(kSettingsFileName, std::ios::binary | std::ios::trunc) << bytes;
    if (size > 0 && truncate(kSettingsFileName, size) != 0) std::exit(1);
}

struct Times {
    double median = 0, worst = 0;
};

// 21 loads, in milliseconds.
Times time_loads() {
    std::vector<double> ms;
    for (int i = 0; i < 21; ++i) {
        // Each load starts from a reset machine and game state, and the resets stay outside the
        // timed span.
        headless::reset();
        headless::quiet_fatal_reports();
        reset_game_state();
        const double start = wall_seconds();
        // A load that ends the program still counts, with the time it took to get there.
        try {
            load_settings();
        } catch (const headless::ProgramEnd&) {
        }
        ms.push_back((wall_seconds() - start) * 1000);
    }
    std::sort(ms.begin(), ms.end());
    // With 21 sorted times, index 10 has ten on either side.
    return {ms[ms.size() / 2], ms.back()};
}

}  // namespace

int main() {
    // mkdtemp writes the real name over the X's in place, so folder can be removed by name at the
    // end.
    std::string folder = (std::filesystem::temp_directory_path() / "settings_read_XXXXXX").string();
    if (!mkdtemp(folder.data()) || chdir(folder.c_str()) != 0) return 1;
    // Shifted as off_t, since 2147483648 is one too many for a 32-bit int.
    const off_t two_gigabytes = off_t{2} << 30;
    struct Case {
        const char* name;
        std::string bytes;
        off_t size;
    };
    // In the last case the 5 follows kSettingsReadLimit - 8 zeros, so only "5,1,0,1," falls within
    // the limit.
    const Case cases[] = {
        {"canonical", canonical(), 0},
        {"zeros_2gb", "", two_gigabytes},
        {"numbers_then_2gb", canonical(), two_gigabytes},
        {"blanks_3mb", std::string(3 << 20, ' ') + canonical(), 0},
        {"line_ends_3mb", std::string(3 << 20, '\n') + canonical(), 0},
        {"digits_1m", std::string(1'000'000, '7') + "," + canonical(), 0},
        {"zeros_then_number_at_the_limit", std::string(kSettingsReadLimit - 8, '0') + "5," + canonical(), 0},
    };
    double worst = 0;
    for (const Case& c : cases) {
        write(c.bytes, c.size);
        const Times t = time_loads();
        report_figure(std::string("settings_load_") + c.name + "_median", t.median, "ms");
        report_figure(std::string("settings_load_") + c.name + "_worst", t.worst, "ms");
        worst = std::max(worst, t.worst);
    }
    const bool met = report_goal("every settings load under " + std::to_string(static_cast<int>(kGoalMs)) + " ms",
                                 worst < kGoalMs);
    // Steps out of the folder before deleting it.
    std::filesystem::current_path("/");
    std::filesystem::remove_all(folder);
    return met ? 0 : 1;
}
