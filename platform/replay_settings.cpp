// The settings file in a replay: a read is recorded as the bytes the game
// got (or why it got none), a save as how it went. Playback hands both back
// and never opens the real file.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/replay.h"

namespace {

const ReplayRecord& head() { return machine.replay.head; }

// Reading from our own copy keeps the bytes the game parses and the bytes
// recorded one and the same.
bool read_from_copy(SettingsFile& f, std::string bytes) {
    f.bytes = std::move(bytes);
    f.handle = fmemopen(f.bytes.data(), f.bytes.size(), "rb");
    return f.handle != nullptr;
}

void write_read_record(bool ok, std::string_view text) {
    ReplayRecord r = record_at_this_poll(RecordKind::SettingsRead);
    r.read_ok = ok;
    r.text = text;
    write_record(r);
}

}  // namespace

bool replayed_settings_read(SettingsFile& f, std::string& error) {
    if (!replay_head_is(RecordKind::SettingsRead))
        replay_diverged("the game reads its settings; " + recorded_instead());
    const bool ok = head().read_ok;
    std::string text(head().text);
    next_replay_record();
    if (!ok) {
        error = std::move(text);
        return false;
    }
    if (!read_from_copy(f, std::move(text))) {
        error = "Out of memory";
        return false;
    }
    return true;
}

bool record_settings_read(SettingsFile& f, std::string& error) {
    std::string bytes;
    char chunk[4096];
    // A record holds the settings with room to spare; no sensible file comes near.
    const std::size_t room = kMaxRecordBytes - 64;
    while (bytes.size() < room) {
        const std::size_t n = std::fread(chunk, 1, std::min(sizeof chunk, room - bytes.size()), f.handle);
        bytes.append(chunk, n);
        if (n == 0) break;
    }
    const bool failed = std::ferror(f.handle);
    std::fclose(f.handle);
    f.handle = nullptr;
    if (failed) {
        error = std::string(std::strerror(errno ? errno : EIO)) + ": " + f.name;
        write_read_record(false, error);
        return false;
    }
    write_read_record(true, bytes);
    if (!read_from_copy(f, std::move(bytes))) {
        error = "Out of memory";
        return false;
    }
    return true;
}

void record_settings_read_failed(const std::string& error) { write_read_record(false, error); }

bool replayed_save_opens(SettingsFile& f, std::string& error) {
    if (!replay_head_is(RecordKind::SettingsSaved))
        replay_diverged("the game saves its settings; " + recorded_instead());
    ReplaySession& r = machine.replay;
    r.save_fails_at = head().save;
    r.save_text = std::string(head().text);
    next_replay_record();
    if (r.save_fails_at == SaveStage::Open) {
        error = r.save_text;
        return false;
    }
    // The numbers go nowhere: the real file stays as it is.
    f.handle = std::fopen("/dev/null", "wb");
    if (f.handle) return true;
    error = std::string(std::strerror(errno)) + ": /dev/null";
    return false;
}

void replayed_save_done(const SettingsFile& f) {
    if (f.bytes != machine.replay.save_text) replay_diverged("the settings saved are not those of the recording");
}

bool replayed_save_fails(SaveStage stage, std::string& error) {
    const ReplaySession& r = machine.replay;
    if (r.save_fails_at != stage) return false;
    error = r.save_text;
    return true;
}

void record_save(SaveStage stage, const std::string& saved_or_error) {
    ReplayRecord r = record_at_this_poll(RecordKind::SettingsSaved);
    r.save = stage;
    r.text = saved_or_error;
    write_record(r);
}
