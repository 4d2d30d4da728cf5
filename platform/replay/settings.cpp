// The settings file in a replay: a read is recorded as the bytes the game
// got (or why it got none), a save as how it went. Both go through the
// machine's settings disk, which a replay stands in front of; playback
// answers from the recording and never touches the real file.
#include "platform/replay/replay.h"

namespace {

const ReplayRecord& head() { return machine::replay.head; }

SettingsRead recording_read(const std::string& name) {
    SettingsRead got = machine::replay.disk_below->read(name);
    ReplayRecord r = record_at_this_poll(RecordKind::SettingsRead);
    r.read_ok = got.error.empty();
    r.read_cut = got.cut;
    r.text = r.read_ok ? got.bytes : got.error;
    write_record(r);
    return got;
}

std::string recording_write(const std::string& name, const std::string& bytes) {
    std::string error = machine::replay.disk_below->write(name, bytes);
    ReplayRecord r = record_at_this_poll(RecordKind::SettingsSaved);
    r.save = error.empty() ? SaveStage::Saved : SaveStage::Close;
    r.text = error.empty() ? bytes : error;
    write_record(r);
    return error;
}

SettingsRead replayed_read(const std::string&) {
    if (!replay_head_is(RecordKind::SettingsRead))
        replay_diverged("the game reads its settings; " + recorded_instead());
    SettingsRead got;
    (head().read_ok ? got.bytes : got.error) = std::string(head().text);
    got.cut = head().read_cut;
    next_replay_record();
    return got;
}

std::string replayed_write(const std::string&, const std::string& bytes) {
    if (!replay_head_is(RecordKind::SettingsSaved))
        replay_diverged("the game saves its settings; " + recorded_instead());
    const bool saved = head().save == SaveStage::Saved;
    std::string text(head().text);
    machine::replay.checked = true;
    next_replay_record();
    if (!saved) return text;
    if (bytes != text) replay_diverged("the settings saved are not those of the recording");
    return "";
}

}  // namespace

const SettingsDisk recording_settings_disk = {recording_read, recording_write};
const SettingsDisk replayed_settings_disk = {replayed_read, replayed_write};
