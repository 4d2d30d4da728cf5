// The file operations of the settings file. Reading takes the file's bytes
// from the disk in one go and parses them in memory; writing gathers the
// bytes and hands them to the disk whole when the file is closed.
#include <string>

#include "platform/files/files.h"
#include "platform/files/settings_parse.h"
#include "platform/platform.h"

namespace machine {
SettingsFile file;
const SettingsDisk* settings_disk = &real_settings_disk;
}

namespace {

// By value: the error may be part of the file state that is dropped here.
[[noreturn]] void fail(std::string error, std::source_location where) {
    machine::file = SettingsFile{};
    fatal_report(error, where);
}

}  // namespace

void open_for_reading(std::string_view name, std::source_location where) {
    SettingsFile& f = machine::file;
    f = SettingsFile{};
    f.name = std::string(name);
    f.read = machine::settings_disk->read(f.name);
    if (!f.read.error.empty()) fail(f.read.error, where);
    f.open = true;
}

std::int16_t read_number(std::source_location where) {
    SettingsFile& f = machine::file;
    if (!f.open || f.writing) fail("Bad file mode", where);
    const ParsedNumber number = parse_number(f);
    if (!number.error.empty()) fail(number.error, where);
    return number.value;
}

SettingsProblem settings_problem(std::string_view name, SettingsRead read, int numbers) {
    if (!read.error.empty()) return {read.error, read.error};
    SettingsFile f;
    f.name = std::string(name);
    f.read = std::move(read);
    for (int i = 0; i < numbers; ++i)
        if (ParsedNumber number = parse_number(f); !number.error.empty())
            return {std::move(number.error), std::move(number.error_as_is)};
    return {};
}

void open_for_writing(std::string_view name, std::source_location) {
    SettingsFile& f = machine::file;
    f = SettingsFile{};
    f.name = std::string(name);
    f.open = true;
    f.writing = true;
}

void write_number(long value, LineEnd end, std::source_location where) {
    SettingsFile& f = machine::file;
    if (!f.open || !f.writing) fail("Bad file mode", where);
    f.written += std::to_string(value);
    f.written += end == LineEnd::Yes ? "\r\n" : ",";
}

void close_file(std::source_location where) {
    SettingsFile& f = machine::file;
    if (f.open && f.writing) {
        const std::string error = machine::settings_disk->write(f.name, f.written);
        if (!error.empty()) fail(error, where);
    }
    f = SettingsFile{};
}
