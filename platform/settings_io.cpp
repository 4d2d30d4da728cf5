// The one settings file: numbers read by the old comma-and-line rules, and a
// save that replaces the file only once everything is safely on disk.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/machine.h"
#include "platform/replay.h"

namespace {

constexpr int kEnd = EOF;

std::string cause(int error, const std::string& name) {
    if (error == ENOSPC) return "Disk full";
    return std::string(std::strerror(error)) + ": " + name;
}

// Closes whatever is open; an unfinished save leaves only the old file.
void abandon_file() {
    SettingsFile& f = machine.file;
    // The stream is closed before its file is removed, and the reset comes last because both steps
    // read these fields.
    if (f.handle) std::fclose(f.handle);
    if (f.writing && !f.temp_name.empty()) std::remove(f.temp_name.c_str());
    f = SettingsFile{};
}

[[noreturn]] void fail(const std::string& error, std::source_location where) {
    // Must come before abandon_file, which wipes writing and save_stage.
    if (machine.file.writing && replay_recording()) record_save(machine.file.save_stage, error);
    abandon_file();
    fatal_report(error, where);
}

[[noreturn]] void fail_to_open(const std::string& error, std::source_location where) {
    // fail records only while a save is under way, so a failed read is recorded here.
    if (replay_recording()) record_settings_read_failed(error);
    fail(error, where);
}

int next_byte() { return std::fgetc(machine.file.handle); }
void put_back(int c) {
    if (c != kEnd) std::ungetc(c, machine.file.handle);
}

// After a CR: swallow the LF of a CR LF pair. Either way one line ends.
void finish_line_after_cr() {
    const int c = next_byte();
    if (c != '\n') put_back(c);
    ++machine.file.line;
}

void check_read_error(std::source_location where) {
    // fgetc gives EOF for a failed read as well as for the end; ferror tells them apart. EIO
    // stands in when errno is zero.
    if (std::ferror(machine.file.handle)) fail(cause(errno ? errno : EIO, machine.file.name), where);
}

std::string printable(const std::string& text, bool cut) {
    std::string shown;
    // Unsigned, so that bytes from 128 up give two hex digits: 0xE9 shows as \xE9, a tab as \x09.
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

// The text of one number as it is read: an optional sign, then digits only.
// Only the first 20 bytes are kept for a report; a longer run of digits is
// still judged, and is simply too big.
struct NumberText {
    std::string shown;
    bool cut = false;
    std::size_t length = 0;
    bool negative = false;
    bool digits = false;
    bool bad = false;
    long value = 0;

    void add(int c) {
        if (shown.size() < 20) shown.push_back(static_cast<char>(c));
        else cut = true;
        // A sign counts only as the very first byte: "1-2" is bad, and a lone "-" leaves digits
        // false, so read_number rejects both.
        if (length++ == 0 && (c == '-' || c == '+')) {
            negative = c == '-';
        } else if (c >= '0' && c <= '9') {
            digits = true;
            // The cap keeps the sum from overflowing yet stays out of range for read_number:
            // 1234567 goes 12345, then 100000, and stays there.
            value = std::min(value * 10 + (c - '0'), 100000L);
        } else {
            bad = true;
        }
    }
};

// So that the rename itself survives a power cut; nothing to report if not.
void sync_folder_of(const std::string& name) {
    const auto slash = name.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "." : name.substr(0, slash + 1);
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    fsync(fd);
    close(fd);
}

}  // namespace

void open_for_reading(std::string_view name, std::source_location where) {
    // One file at a time: whatever was open is dropped, an unfinished save included.
    abandon_file();
    SettingsFile& f = machine.file;
    f.name = std::string(name);
    std::string replayed;
    if (replay_playing()) {
        if (!replayed_settings_read(f, replayed)) fail(replayed, where);
        return;
    }
    f.handle = std::fopen(f.name.c_str(), "rb");
    if (!f.handle) fail_to_open(errno == ENOENT ? "File not found" : cause(errno, f.name), where);
    struct stat info{};
    if (fstat(fileno(f.handle), &info) == 0 && S_ISDIR(info.st_mode)) fail_to_open(cause(EISDIR, f.name), where);
    f.line = 1;
    if (replay_recording() && !record_settings_read(f, replayed)) fail(replayed, where);
}

std::int16_t read_number(std::source_location where) {
    SettingsFile& f = machine.file;
    if (!f.handle || f.writing) fail("Bad file mode", where);

    int c = next_byte();
    for (;; c = next_byte()) {
        if (c == ' ') continue;
        // Blank lines before a number do no harm.
        if (c == '\n') { ++f.line; continue; }
        if (c == '\r') { finish_line_after_cr(); continue; }
        break;
    }
    // Before the end test, or a failed read would be reported as the end of the file.
    check_read_error(where);
    if (c == kEnd) fail("Input past end of file", where);

    // Kept now, because the line end after the number moves f.line on before a report is made.
    const int line = f.line;
    NumberText text;
    for (; c != kEnd && c != ',' && c != ' ' && c != '\r' && c != '\n'; c = next_byte()) text.add(c);
    while (c == ' ') c = next_byte();
    // One separator goes with the number. In "12 34" the blank is eaten and the 3 put back for the
    // next call; in "12 ,34" the comma goes too.
    if (c == '\r') finish_line_after_cr();
    else if (c == '\n') ++f.line;
    else if (c != ',') put_back(c);
    check_read_error(where);

    // Judged before the range, so "99999x" is a bad number and not an overflow. The empty field in
    // "5,,6" has no digits and fails here too.
    if (text.bad || !text.digits)
        fail("Bad number \"" + printable(text.shown, text.cut) + "\" in line " + std::to_string(line) + " of " +
                 f.name,
             where);
    const long value = text.negative ? -text.value : text.value;
    if (value < -32768 || value > 32767) fail("Overflow", where);
    return static_cast<std::int16_t>(value);
}

void open_for_writing(std::string_view name, std::source_location where) {
    abandon_file();
    SettingsFile& f = machine.file;
    f.name = std::string(name);
    // In the same folder as the old file, so that close_file can put it in place with a single
    // rename.
    f.temp_name = f.name + ".new";
    f.writing = true;
    if (replay_playing()) {
        f.temp_name.clear();  // nothing of ours on disk
        std::string replayed;
        if (!replayed_save_opens(f, replayed)) fail(replayed, where);
        f.save_stage = SaveStage::Write;
        return;
    }

    // Keep the old file's permissions on its replacement.
    mode_t mode = 0644;
    struct stat old{};
    const bool replacing = stat(f.name.c_str(), &old) == 0 && S_ISREG(old.st_mode);
    if (replacing) mode = old.st_mode & 07777;

    const int fd = open(f.temp_name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
    if (fd < 0) {
        // errno and the name are copied first: later calls may change the one, and clearing
        // temp_name empties the other.
        const int error = errno;
        const std::string temp = f.temp_name;
        f.temp_name.clear();  // not ours to remove
        fail(cause(error, temp), where);
    }
    if (replacing) fchmod(fd, mode);  // past the umask
    f.handle = fdopen(fd, "wb");
    // abandon_file sees no stream to close, so the descriptor is closed here; temp_name stays set
    // and the new file gets removed.
    if (!f.handle) {
        const int error = errno;
        close(fd);
        fail(cause(error, f.temp_name), where);
    }
    f.save_stage = SaveStage::Write;
}

void write_number(long value, LineEnd end, std::source_location where) {
    SettingsFile& f = machine.file;
    if (!f.handle || !f.writing) fail("Bad file mode", where);
    std::string replayed;
    if (replay_playing() && replayed_save_fails(SaveStage::Write, replayed)) fail(replayed, where);
    const std::string text = std::to_string(value) + (end == LineEnd::Yes ? "\r\n" : ",");
    if (machine.replay.mode != ReplayMode::Off) f.bytes += text;  // a replay keeps what was saved
    // This may only fill the stdio buffer, so a full disk can come to light as late as the fflush
    // in close_file.
    if (std::fputs(text.c_str(), f.handle) < 0)
        fail(cause(errno ? errno : EIO, f.temp_name), where);
}

void close_file(std::source_location where) {
    SettingsFile& f = machine.file;
    if (!f.handle) return;
    if (!f.writing) {
        std::fclose(f.handle);
        f = SettingsFile{};
        return;
    }
    f.save_stage = SaveStage::Close;
    if (replay_playing()) {
        std::string replayed;
        if (replayed_save_fails(SaveStage::Close, replayed)) fail(replayed, where);
        replayed_save_done(f);
        std::fclose(f.handle);
        f = SettingsFile{};
        return;
    }
    // The order matters: fflush hands the buffer to the system, fsync puts it on disk, and only
    // then does the rename make it the settings file. A failure up to and including the rename
    // goes through fail, which removes the new file and leaves the old one.
    if (std::fflush(f.handle) != 0) fail(cause(errno, f.temp_name), where);
    if (fsync(fileno(f.handle)) != 0 && errno != EINVAL) fail(cause(errno, f.temp_name), where);
    const int closed = std::fclose(f.handle);
    // fclose ends the stream even when it fails; a handle left set would be closed again by
    // abandon_file.
    f.handle = nullptr;
    if (closed != 0) fail(cause(errno, f.temp_name), where);
    if (std::rename(f.temp_name.c_str(), f.name.c_str()) != 0) fail(cause(errno, f.name), where);
    sync_folder_of(f.name);
    if (replay_recording()) record_save(SaveStage::Saved, f.bytes);
    f = SettingsFile{};
}
