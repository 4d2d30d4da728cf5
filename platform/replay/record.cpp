// Writing a replay as the session goes: one write per record, straight to
// the file, so whatever ends the program leaves every record before it.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/replay/replay.h"

namespace {

bool write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

std::string write_error(int error) {
    if (error == ENOSPC) return "Disk full";
    if (error == EFBIG) return "File size limit exceeded";
    return std::strerror(error);
}

// The game goes on; only the replay ends here.
void give_up_recording(const std::string& why) {
    ReplaySession& r = machine::replay;
    std::fprintf(stderr, "strandor: the replay %s stops at poll %llu: %s\n", r.name.c_str(),
                 static_cast<unsigned long long>(machine::clock.polls), why.c_str());
    std::fflush(stderr);
    stop_replay();
}

// An earlier replay at `path`, opened to be written over: anything else
// there is left as it is. -1 with the reason.
int open_earlier_replay(const std::string& path, std::string& error) {
    // Neither blocks on a FIFO nor takes a terminal.
    const int fd = open(path.c_str(), O_RDWR | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        error = std::strerror(errno);
        return -1;
    }
    struct stat info{};
    char magic[kReplayMagic.size()];
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        error = "it is not a regular file";
    } else if (pread(fd, magic, sizeof magic, 0) != static_cast<ssize_t>(sizeof magic) ||
               std::string_view(magic, sizeof magic) != kReplayMagic) {
        error = "it is not a replay, and --overwrite replaces nothing else";
    } else if (ftruncate(fd, 0) != 0) {
        error = std::strerror(errno);
    } else {
        return fd;
    }
    close(fd);
    return -1;
}

// A new file, or with `overwrite` an earlier replay. -1 with the reason.
int open_replay_file(const std::string& path, bool overwrite, bool& made, std::string& error) {
    struct stat info{};
    if (stat(path.c_str(), &info) == 0) {
        if (!S_ISREG(info.st_mode)) {
            error = "it is not a regular file";
            return -1;
        }
        if (!overwrite) {
            error = "the file exists; choose a new name, or add --overwrite to replace an earlier replay";
            return -1;
        }
        return open_earlier_replay(path, error);
    }
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC, 0644);
    if (fd < 0) error = errno == EEXIST ? "a broken link is in its place" : std::strerror(errno);
    made = fd >= 0;
    return fd;
}

}  // namespace

void write_record(const ReplayRecord& record) {
    ReplaySession& r = machine::replay;
    if (r.mode != ReplayMode::Recording) return;
    const std::string bytes = encode_record(record);
    if (r.written + bytes.size() > kMaxReplayBytes) return give_up_recording("it is full");
    if (!write_all(r.fd, bytes)) {
        const int error = errno;
        // A record written in part would make the file unreadable: it ends
        // with the last whole one.
        const bool cut = ftruncate(r.fd, static_cast<off_t>(r.written)) == 0;
        return give_up_recording(write_error(error) + (cut ? "" : ", and its last record is cut off"));
    }
    r.written += bytes.size();
}

bool start_recording(const std::string& path, std::string_view game_version, bool overwrite,
                     std::string& error) {
    stop_replay();
    bool made = false;
    const int fd = open_replay_file(path, overwrite, made, error);
    if (fd < 0) {
        error = "cannot record to " + path + ": " + error;
        return false;
    }
    ReplaySession& r = machine::replay;
    r.mode = ReplayMode::Recording;
    r.disk_below = machine::settings_disk;
    machine::settings_disk = &recording_settings_disk;
    machine::replay_hooks = &replay_session_hooks;
    r.name = path;
    r.game_version = std::string(game_version.substr(0, kMaxVersionBytes));
    r.fd = fd;
    ReplayRecord header;
    header.kind = RecordKind::Header;
    header.format_version = kReplayFormatVersion;
    header.game_version = r.game_version;
    const std::string start = std::string(kReplayMagic) + encode_record(header);
    if (write_all(fd, start)) {
        r.written = start.size();
        return true;
    }
    error = "cannot write the replay " + path + ": " + write_error(errno);
    stop_replay();
    // A file made just now and left empty would stand in the way of the next try.
    if (made) unlink(path.c_str());
    return false;
}

void stop_replay() {
    ReplaySession& r = machine::replay;
    if (r.fd >= 0) close(r.fd);
    if (r.disk_below) machine::settings_disk = r.disk_below;
    machine::replay_hooks = &no_replay;
    r = ReplaySession{};
}
