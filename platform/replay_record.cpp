// Writing a replay as the session goes: one write per record, straight to
// the file, so whatever ends the program leaves every record before it.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/replay.h"

namespace {

// write may take fewer bytes than it is given, so the loop drops what was taken and offers the
// rest. A call interrupted by a signal is tried again; a result of 0 counts as failure, so the
// loop cannot spin.
bool write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// The game goes on; only the replay ends here.
void give_up_recording(const std::string& why) {
    ReplaySession& r = machine.replay;
    // Printed before stop_replay, which resets the session and with it the name.
    std::fprintf(stderr, "strandor: the replay %s stops at poll %llu: %s\n", r.name.c_str(),
                 static_cast<unsigned long long>(machine.polls), why.c_str());
    std::fflush(stderr);
    stop_replay();
}

}  // namespace

// Callers get no result: a record that does not fit or cannot be written ends the session, and
// replay_recording() then tells.
void write_record(const ReplayRecord& record) {
    ReplaySession& r = machine.replay;
    if (r.mode != ReplayMode::Recording) return;
    const std::string bytes = encode_record(record);
    // Checked before writing, so a record that would pass the limit is left out whole.
    if (r.written + bytes.size() > kMaxReplayBytes) return give_up_recording("it is full");
    if (!write_all(r.fd, bytes)) return give_up_recording(errno == ENOSPC ? "Disk full" : std::strerror(errno));
    r.written += bytes.size();
}

bool start_recording(const std::string& path, std::string_view game_version, std::string& error) {
    // An earlier session must end first: it puts its settings disk back, so disk_below does not
    // pick up the recording disk itself.
    stop_replay();
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        error = "cannot write the replay " + path + ": " + std::strerror(errno);
        return false;
    }
    ReplaySession& r = machine.replay;
    r.mode = ReplayMode::Recording;
    r.disk_below = machine.settings_disk;
    machine.settings_disk = &recording_settings_disk;
    r.name = path;
    r.game_version = std::string(game_version.substr(0, kMaxVersionBytes));
    r.fd = fd;
    ReplayRecord header;
    header.kind = RecordKind::Header;
    header.format_version = kReplayFormatVersion;
    header.game_version = r.game_version;
    if (!write_all(fd, kReplayMagic)) {
        // The message is built before stop_replay, whose close may change errno.
        error = "cannot write the replay " + path + ": " + std::strerror(errno);
        stop_replay();
        return false;
    }
    // The magic counts towards the size limit too.
    r.written = kReplayMagic.size();
    write_record(header);
    if (replay_recording()) return true;
    error = "cannot write the replay " + path;
    return false;
}

void stop_replay() {
    ReplaySession& r = machine.replay;
    if (r.fd >= 0) close(r.fd);
    // Must come before the reset below, which forgets disk_below.
    if (r.disk_below) machine.settings_disk = r.disk_below;
    r = ReplaySession{};
}
