#include "state/settings_file.h"

#include <array>

#include "platform/platform.h"
#include "state/state.h"

namespace {

constexpr std::array<int, 12> kNumbersPerLine = {4, 7, 3, 3, 3, 3, 3, 3, 3, 3, 6, 6};

// Every field in file order. Load and save walk the same table, so the two
// can never disagree about where a number goes.
std::array<i16*, kSettingsNumbers> settings_fields() {
    GameSettings& s = game.settings;
    std::array<i16*, kSettingsNumbers> fields{};
    int n = 0;
    for (int c = 1; c <= 4; ++c) fields[n++] = &s.cycle_mode[c];
    for (i16* f : {&s.speed_delay, &s.round_count, &s.sound_on, &s.walls_on,
                   &s.self_hit_on, &s.marker_on, &s.grid_on})
        fields[n++] = f;
    for (int k = 1; k <= 8; ++k) {
        fields[n++] = &s.slot_red[k];
        fields[n++] = &s.slot_green[k];
        fields[n++] = &s.slot_blue[k];
    }
    for (int f = 1; f <= kFieldCount; ++f) fields[n++] = &s.track_enabled[f];
    return fields;
}

}  // namespace

void load_settings() {
    open_for_reading(kSettingsFileName);
    // Line breaks do not matter when reading: the numbers are one sequence.
    for (i16* field : settings_fields()) *field = read_number();
    close_file();
}

void save_settings() {
    open_for_writing(kSettingsFileName);
    const auto fields = settings_fields();
    int n = 0;
    for (int count : kNumbersPerLine)
        for (int i = 1; i <= count; ++i)
            write_number(*fields[n++], i == count ? LineEnd::Yes : LineEnd::No);
    close_file();
}
