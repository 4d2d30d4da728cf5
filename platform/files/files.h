// platform/files/: the one settings file, as the machine keeps it: what the
// disk gave, where reading stands, what a save gathers, and the disk it goes
// through (which a replay stands in front of). The file operations of
// platform/platform.h work on it; the player's folder and the fatal report
// are here too.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// What the disk gave for the settings file: its first bytes, or why not.
// More is never read: the parse needs a few hundred bytes, and a file that
// is huge or endless must not hold the game up.
constexpr std::size_t kSettingsReadLimit = std::size_t{256} << 10;
struct SettingsRead {
    std::string error;               // the fatal report's text, "" when read
    std::string bytes;               // at most kSettingsReadLimit of them
    bool cut = false;                // the file went on beyond them
};

// The only two places where the settings file meets the disk. A replay can
// record what they answered and answer in their place when played back.
struct SettingsDisk {
    SettingsRead (*read)(const std::string& name);
    // Replaces the file's content with `bytes` whole, or leaves it as it
    // was; returns "" or the fatal report's text.
    std::string (*write)(const std::string& name, const std::string& bytes);
};
extern const SettingsDisk real_settings_disk;  // platform/files/settings_disk.cpp

struct SettingsFile {
    bool open = false;
    bool writing = false;
    std::string name;                // the name the game asked for
    SettingsRead read;               // reading: what the disk gave
    std::size_t at = 0;              // next byte of read.bytes
    std::int64_t line = 1;           // the line of that byte, for reports
    std::string written;             // writing: what close_file puts on disk
};

namespace machine {
extern SettingsFile file;
extern const SettingsDisk* settings_disk;
}
