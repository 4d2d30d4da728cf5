/*
 * Finds the player's own data folder, creates it, makes it the working directory and puts a copy
 * of the shipped settings there when the name is still free. enter_player_folder picks the paths
 * and enter_folder runs the steps, whose order matters: the folder must exist before chdir, and
 * chdir must come before the copy, which opens the settings by bare name. A step that fails ends
 * the program through fatal_report, with the path in the message where there is one.
 */
#include "platform/player_folder.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "platform/build_info.h"
#include "platform/machine.h"
#include "platform/platform.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kFileName = "STRANDOR.CFG";

[[noreturn]] void fail(int error, const std::string& path, std::source_location where) {
    fatal_report(std::string(std::strerror(error)) + ": " + path, where);
}

// HOME wins when it is set and not empty; otherwise the password entry of the real user id is
// used. An empty result tells the caller that neither gave a folder.
std::string home_folder() {
    const char* home = std::getenv("HOME");
    if (home && *home) return home;
    const passwd* entry = getpwuid(getuid());
    return entry && entry->pw_dir ? entry->pw_dir : "";
}

// Parents first. Folders that are there already keep their mode.
void make_folders(const std::string& folder, std::source_location where) {
    // Makes each prefix in turn: for /a/b/c that is /a, /a/b, then /a/b/c. The search starts at 1
    // to skip the leading slash, and on the last pass slash is npos, so substr gives the whole
    // path.
    for (std::size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
        const std::string part = folder.substr(0, slash);
        if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) fail(errno, part, where);
        if (slash == std::string::npos) return;
    }
}

std::string read_whole(const std::string& path, std::source_location where) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) fail(errno, path, where);
    std::string bytes;
    char buffer[4096];
    ssize_t got = 0;
    while ((got = read(fd, buffer, sizeof buffer)) > 0) bytes.append(buffer, static_cast<std::size_t>(got));
    // Saved before close, which may overwrite errno.
    const int error = got < 0 ? errno : 0;
    close(fd);
    if (error) fail(error, path, where);
    return bytes;
}

// Into the working folder, as a new file only: whatever stands under the name
// already, a stray link included, is the player's and stays as it is.
void copy_if_missing(const std::string& shipped, const std::string& folder, std::source_location where) {
    struct stat info{};
    if (lstat(kFileName, &info) == 0) return;
    const std::string bytes = read_whole(shipped, where);
    const std::string target = folder + "/" + kFileName;
    const int fd = open(kFileName, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) {
        if (errno == EEXIST) return;  // a second start got there first
        fail(errno, target, where);
    }
    std::size_t done = 0;
    // Cleared so that a stale value is not taken for the cause when write returns 0; that case is
    // reported as EIO.
    errno = 0;
    while (done < bytes.size()) {
        const ssize_t put = write(fd, bytes.data() + done, bytes.size() - done);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) break;
        done += static_cast<std::size_t>(put);
    }
    const int error = done < bytes.size() ? (errno ? errno : EIO) : 0;
    if (close(fd) != 0 || error) {
        // A write error comes before one from close, and the cause is saved before unlink can
        // change errno.
        const int cause = error ? error : errno;
        unlink(kFileName);  // ours, and only half written
        fail(cause, target, where);
    }
}

}  // namespace

std::string player_folder() {
    const char* data = std::getenv("XDG_DATA_HOME");
    // Relative paths are invalid there and are to be ignored.
    if (data && data[0] == '/') return (fs::path(data) / "strandor").string();
    const std::string home = home_folder();
    return home.empty() ? "" : (fs::path(home) / ".local/share/strandor").string();
}

std::string shipped_settings_beside(const std::string& program) {
    const fs::path path = (fs::path(program).parent_path() / kDataFromProgram / kFileName).lexically_normal();
    // With an error_code, a path that cannot be examined counts as not found instead of throwing.
    std::error_code error;
    return fs::is_regular_file(path, error) ? path.string() : "";
}

std::string shipped_settings() {
    std::error_code error;
    const fs::path program = fs::read_symlink("/proc/self/exe", error);
    if (!error) {
        std::string beside = shipped_settings_beside(program.string());
        if (!beside.empty()) return beside;
    }
    return std::string(kDataFolder) + "/" + kFileName;
}

void enter_folder(const std::string& folder, const std::string& shipped, std::source_location where) {
    make_folders(folder, where);
    if (chdir(folder.c_str()) != 0) fail(errno, folder, where);
    copy_if_missing(shipped, folder, where);
}

void enter_player_folder(std::source_location where) {
    const std::string folder = player_folder();
    if (folder.empty()) fatal_report("No home folder: set HOME or XDG_DATA_HOME", where);
    enter_folder(folder, shipped_settings(), where);
}

void set_missing_file_hint(std::vector<std::string> lines) { machine.missing_file_hint = std::move(lines); }
